#include "recount/run/BalanceSnapshot.h"

#include "recount/numbers/IdKey.h"
#include "recount/numbers/Quantity.h"
#include "recount/sql/BalanceStatements.h"

namespace vornel::recount {
namespace {

// `to` minus `from`, both as the column stores them; nullopt when either is unreadable.
std::optional<std::string> difference(const std::string& to, const std::string& from) {
    auto a = Quantity::parse(to);
    auto b = Quantity::parse(from);
    if (!a || !b) return std::nullopt;
    return (*a - *b).text();
}

} // namespace

// Products are found by idKey: a view's total may carry another padding of the id than
// the balance row, and a total that missed its row would be added on top of what the row
// holds.
BalanceSnapshot::BalanceSnapshot(RecountContext& context, const WarehousePass& pass,
                                 const char* column, const db::SqlConnection::QueryFn& query) {
    form_ = context.catalogue.columnForm(query, kStoreQty.name, column);
    zero_ = storedForm("0", form_).value_or("0");
    // One row per product whose rows here are not all exactly 0: a product absent from it
    // has only zero rows, or none. Most lent balances are 0, so this stays small.
    db::Params params{pass.stockId};
    for (const db::Value& product : context.scope.productParams()) params.push_back(product);
    db::ResultSet stored = query(storedBalances(column, context.scope), params);
    noStock_ = context.catalogue.noStock(query);
    rows_.reserve(stored.rowCount());
    for (size_t i = 0; i < stored.rowCount(); ++i)
        addProduct(stored.at(i, 0), stored.at(i, 1), stored.at(i, 2), stored.at(i, 3), stored.at(i, 4));
}

BalanceSnapshot::BalanceSnapshot(PassCatalogue& catalogue, const char* column,
                                 const db::SqlConnection::QueryFn& query, const db::ResultSet& totals) {
    form_ = catalogue.columnForm(query, kStoreQty.name, column);
    zero_ = storedForm("0", form_).value_or("0");
    noStock_ = catalogue.noStock(query);
    const size_t product = totals.column("PROD_ID"), least = totals.column("LEAST"),
                 most = totals.column("MOST"), rows = totals.column("BALANCE_ROWS"),
                 nonNull = totals.column("STORED_VALUES");
    rows_.reserve(totals.rowCount());
    for (size_t r = 0; r < totals.rowCount(); ++r) {
        // A product without balance rows here: a write matches nothing.
        if (totals.at(r, rows).value_or("0") == "0") continue;
        addProduct(totals.at(r, product), totals.at(r, least), totals.at(r, most),
                   totals.at(r, rows), totals.at(r, nonNull));
    }
}

void BalanceSnapshot::addProduct(const db::Value& product, const db::Value& least,
                                 const db::Value& most, const db::Value& rows,
                                 const db::Value& nonNull) {
    // A write keyed on a null id matches nothing; such rows never change.
    if (!product) return;
    bool uniform = least && least == most && rows == nonNull;
    bool single = rows == db::Value("1");
    rows_.emplace(idKey(*product), Stored{least.value_or(""), uniform, single});
}

BalanceWrite BalanceSnapshot::writeFor(const std::string& product, const std::string& newText) const {
    using Kind = BalanceWrite::Kind;
    // The roll-ups zero every balance of a product that keeps no stock, whatever the pass
    // wrote, so the pass need not write them.
    if (noStock_ && noStock_->count(idKey(product))) return {};
    auto target = storedForm(newText, form_);
    // What the server makes of it is unknown here (or it refuses it): let it decide.
    if (!target) return {Kind::Replace, newText};
    // The value the rows hold: absent here means only zero rows, or none (a write that
    // matches no row is harmless); a single null row counts as 0, as the addition does.
    std::string from = zero_;
    bool known = true;
    if (auto it = rows_.find(idKey(product)); it != rows_.end()) {
        const Stored& s = it->second;
        // Rows of one pair that disagree have no one value to add to.
        if (!s.uniform && !s.single) return {Kind::Replace, newText};
        if (s.uniform) from = s.value;
        known = s.uniform;
    }
    if (known && *target == from) return {};
    auto delta = difference(*target, from);
    if (!delta) return {Kind::Replace, newText};
    return {Kind::Add, *delta};
}

} // namespace vornel::recount
