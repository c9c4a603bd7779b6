/*
 * Loads warehouse and product names in one read-only transaction and then answers lookups from
 * memory. Names are stored and looked up under idKey, so both sides must go through it to match.
 * The PROD_NAME column is checked before product names are queried, since a product table may lack
 * it.
 */
#include "recount/check/DisplayNames.h"

#include "recount/numbers/IdKey.h"
#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/Warehouses.h"

namespace vornel::recount {
namespace {

std::string found(const std::map<std::string, std::string>& names, const std::string& id) {
    auto it = names.find(idKey(id));
    return it == names.end() ? std::string() : it->second;
}

} // namespace

std::string DisplayNames::warehouse(const std::string& stockId) const { return found(warehouseNames_, stockId); }

std::string DisplayNames::product(const std::string& productId) const { return found(productNames_, productId); }

// Unlike product(), this keeps an unknown name (null) distinct from one stored as empty text.
db::Value DisplayNames::productName(const std::string& productId) const {
    auto it = productNames_.find(idKey(productId));
    return it == productNames_.end() ? db::Value() : db::Value(it->second);
}

bool productTableHasNames(const db::SqlConnection::QueryFn& query) {
    db::ResultSet columns = query(kTableColumns, {std::string("PRODUCT")});
    for (size_t r = 0; r < columns.rowCount(); ++r)
        if (columns.at(r, 0) == db::Value("PROD_NAME")) return true;
    return false;
}

std::optional<db::Value> readProductName(const db::SqlConnection::QueryFn& query, const std::string& product) {
    if (!productTableHasNames(query)) return std::nullopt;
    db::ResultSet row = query(kProductName, {product});
    // No row for the product gives null, the same as a null name.
    return row.rowCount() ? row.at(0, 1) : db::Value();
}

DisplayNames readDisplayNames(db::SqlConnection& connection, const std::set<std::string>& products) {
    DisplayNames names;
    std::set<std::string> wanted;
    for (const std::string& id : products) wanted.insert(idKey(id));
    connection.readOnly([&](const db::SqlConnection::QueryFn& query) {
        db::ResultSet stock = query(kWarehouseList, {});
        for (size_t r = 0; r < stock.rowCount(); ++r) {
            if (!stock.at(r, 0)) continue;
            names.warehouses_.emplace_back(*stock.at(r, 0), stock.at(r, 1).value_or(""));
            // The first name wins when two listed ids share a key, though warehouses_ keeps both
            // entries.
            names.warehouseNames_.emplace(idKey(*stock.at(r, 0)), stock.at(r, 1).value_or(""));
        }
        // Without products the column is not checked, so productsNamed() stays false whatever the
        // table holds.
        if (wanted.empty()) return;
        names.productsNamed_ = productTableHasNames(query);
        if (!names.productsNamed_) return;
        // One product's name is one row; any more, one read of them all.
        db::ResultSet rows = products.size() == 1 ? query(kProductName, {*products.begin()})
                                                  : query(kProductNames, {});
        for (size_t r = 0; r < rows.rowCount(); ++r) {
            if (!rows.at(r, 0) || !rows.at(r, 1)) continue;
            std::string key = idKey(*rows.at(r, 0));
            // The read of all products also returns ones not asked for, which are dropped here.
            // Null names were skipped above, so a product without a name has no entry.
            if (wanted.count(key)) names.productNames_.emplace(std::move(key), *rows.at(r, 1));
        }
    });
    return names;
}

} // namespace vornel::recount
