/*
 * Works out in memory what a correction leaves in balance rows and product totals; the one query
 * run here sums movements per product. A pass total or the stored value gives a row's new amounts,
 * and the rows are then added into a RolledUp by the one-product or the all-products rule. Null
 * survives differences but counts as 0 in a roll-up.
 */
#include "recount/check/CorrectionRules.h"

#include "recount/numbers/IdKey.h"
#include "recount/numbers/NumberText.h"
#include "recount/numbers/StoredForm.h"

namespace vornel::recount {

Amount amountFromText(std::string_view text) { return storedQuantity(text, kQuantityScale); }
Amount amount(const db::Value& value) { return value ? amountFromText(*value) : std::nullopt; }
db::Value amountText(const Amount& value) { return value ? db::Value(value->text()) : std::nullopt; }

db::Value difference(const Amount& recomputed, const Amount& stored) {
    return recomputed && stored ? amountText(*recomputed - *stored) : db::Value(std::nullopt);
}

// A product whose sum is null still gets an entry, which callers tell apart from a product with no
// entry. If two rows share a key, the later total wins.
Totals warehouseTotals(const db::SqlConnection::QueryFn& query,
                       const std::vector<MovementSource>& sources, const ViewScope& scope) {
    BoundQuery sums = movementTotals(sources, scope);
    db::ResultSet rows = query(db::joinLines(sums.lines), sums.params);
    Totals totals;
    // A total without a product id has no balance row of its own to be compared with.
    for (size_t r = 0; r < rows.rowCount(); ++r)
        if (rows.at(r, 0)) totals[idKey(*rows.at(r, 0))] = rows.at(r, 1);
    return totals;
}

Amount onHandAfterPasses(const Amount& stored, const std::optional<db::Value>& total, bool noStock) {
    if (noStock) return kZeroQuantity;
    // Only a missing entry keeps the stored value; a null total goes into the rounding as empty
    // text.
    if (total) return amountFromText(roundedQuantityText(total->value_or("")));
    return stored;
}

Amount lentAfterPasses(const Amount& stored, const std::optional<db::Value>& total, bool noStock) {
    if (noStock) return kZeroQuantity;
    if (total) return amount(*total);
    return stored;
}

// The totals are dereferenced unchecked, so they must come in non-null, as a fresh RolledUp does.
void addToRollUp(RolledUp& totals, const RowAfterPasses& row, int times) {
    for (int i = 0; i < times; ++i) {
        totals.now = *totals.now + row.now.value_or(kZeroQuantity);
        totals.before = *totals.before + row.before.value_or(kZeroQuantity);
        totals.lend = *totals.lend + row.lend.value_or(kZeroQuantity);
    }
}

RolledUp keepingNoStockAtZero(RolledUp totals, bool noStock) {
    if (noStock) totals.now = totals.lend = kZeroQuantity;
    return totals;
}

ListedRollUpRows::ListedRollUpRows(const std::vector<std::string>& listed) {
    for (const std::string& stockId : listed) ++listings_[idKey(stockId)];
}

int ListedRollUpRows::timesAdded(const std::string& product, const std::string& stockId) {
    auto listed = listings_.find(idKey(stockId));
    if (listed == listings_.end()) return 0;
    // The insert succeeds once per product and warehouse, so asking again gives 0. With a
    // warehouse listed twice, its first row returns 2 and its second 0.
    return added_.emplace(idKey(product), listed->first).second ? listed->second : 0;
}

RolledUp oneProductRollUp(const std::vector<RowAfterPasses>& rows, bool noStock) {
    RolledUp totals;
    for (const RowAfterPasses& row : rows) addToRollUp(totals, row);
    return keepingNoStockAtZero(totals, noStock);
}

// With A listed twice, A rows of 5 and 3 and an unlisted B row of 4 total 10 here, but 12 in
// oneProductRollUp.
RolledUp listedRollUp(const std::vector<RowAfterPasses>& rows, const std::vector<std::string>& listed,
                      bool noStock) {
    ListedRollUpRows counted(listed);
    RolledUp totals;
    // The rows are of one product.
    for (const RowAfterPasses& row : rows) addToRollUp(totals, row, counted.timesAdded({}, row.stockId));
    return keepingNoStockAtZero(totals, noStock);
}

// Callers must test the outer optional: a null inside it means the cost becomes null.
std::optional<Amount> standardCostAfter(bool noStock, bool costedFromBom, const Amount& billSum) {
    if (!noStock || !costedFromBom) return std::nullopt;
    return billSum;
}

} // namespace vornel::recount
