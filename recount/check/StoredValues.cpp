/*
 * Runs the check's read statements through the caller's query function and turns their rows into
 * structs for a visitor, or into ids. Columns are taken by position, so the order here must match
 * each statement's select list. The visitor gets a reference to a temporary and must copy what it
 * wants to keep.
 */
#include "recount/check/StoredValues.h"

#include "recount/numbers/IdKey.h"
#include "recount/sql/CheckStatements.h"
#include "recount/sql/RollUpStatements.h"

namespace vornel::recount {

void readBalances(const db::SqlConnection::QueryFn& query, const BalanceScope& scope,
                  const std::function<void(const StoredBalance&)>& visit) {
    db::Params params;
    // The warehouse is bound ahead of the product. The same scope picks the statement and its
    // parameters, so the two must change together.
    if (scope.stockId) params.push_back(scope.stockId);
    for (const db::Value& product : scope.products.productParams()) params.push_back(product);
    db::ResultSet rows = query(checkedBalances(scope.stockId.has_value(), scope.products), params);
    for (size_t r = 0; r < rows.rowCount(); ++r)
        if (rows.at(r, 0) && rows.at(r, 1))
            visit({*rows.at(r, 0), *rows.at(r, 1), amount(rows.at(r, 2)), amount(rows.at(r, 3)),
                   amount(rows.at(r, 4))});
}

void readProducts(const db::SqlConnection::QueryFn& query, const RunScope& scope,
                  const std::function<void(const StoredProduct&)>& visit) {
    // Pages follow the primary key: each starts after the last id of the one before.
    std::optional<std::string> after;
    // A page shorter than kCheckedProductsPage is the last one. Were a page 100 rows, 200 products
    // would take three queries, the third empty. A single product takes one query.
    for (;;) {
        db::ResultSet rows = scope.singleProduct()
                                 ? query(checkedProductsPage(scope, false), scope.productParams())
                                 : query(checkedProductsPage(scope, after.has_value()),
                                         after ? db::Params{after} : db::Params{});
        for (size_t r = 0; r < rows.rowCount(); ++r)
            visit({rows.at(r, 0).value_or(""), hasNoStockFlag(rows.at(r, 1)), hasCostedFromBillFlag(rows.at(r, 2)),
                   amount(rows.at(r, 3)), amount(rows.at(r, 4)), amount(rows.at(r, 5)), amount(rows.at(r, 6))});
        if (scope.singleProduct() || rows.rowCount() < kCheckedProductsPage) return;
        after = rows.at(rows.rowCount() - 1, 0);
    }
}

std::vector<std::string> unlistedWarehouses(const db::SqlConnection::QueryFn& query) {
    db::ResultSet rows = query(kUnlistedWarehouses, {});
    std::vector<std::string> ids;
    // A null id is kept as empty text, not dropped.
    for (size_t r = 0; r < rows.rowCount(); ++r) ids.push_back(rows.at(r, 0).value_or(""));
    return ids;
}

// The set holds the results of idKey, so a lookup must pass its id through idKey as well.
std::set<std::string> noStockProducts(const db::SqlConnection::QueryFn& query) {
    db::ResultSet rows = query(checkedNoStockProducts(), {});
    std::set<std::string> keys;
    for (size_t r = 0; r < rows.rowCount(); ++r)
        if (rows.at(r, 0) && hasNoStockFlag(rows.at(r, 1))) keys.insert(idKey(*rows.at(r, 0)));
    return keys;
}

} // namespace vornel::recount
