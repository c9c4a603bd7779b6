/*
 * Builds the text of balance reads and writes from a table's parts. A write carries its parameter
 * columns beside its text, and their order must match the question marks: those of SET first, then
 * the key.
 */
#include "recount/sql/BalanceStatements.h"

namespace vornel::recount {

std::string updateText(const BalanceUpdate& update) {
    std::string text = std::string("UPDATE ") + update.table.name + " SET " + update.set;
    if (!update.where.empty()) text += " WHERE " + update.where;
    if (update.firstRowOnly) text += " ROWS 1";
    return text;
}

std::string rowKey(const BalanceTable& table) {
    std::string where;
    // For STORE_QTY this gives "PROD_ID = ? AND STOCK_ID = ?". A table without key columns gives
    // empty text, which updateText takes as no condition at all.
    for (const char* name : table.key) where += std::string(where.empty() ? "" : " AND ") + name + " = ?";
    return where;
}

std::vector<const char*> withKey(const BalanceTable& table, std::vector<const char*> first) {
    first.insert(first.end(), table.key.begin(), table.key.end());
    return first;
}

std::string storedBalances(const char* column, const RunScope& scope) {
    const std::string c(column);
    std::string text = "SELECT PROD_ID, MIN(" + c + "), MAX(" + c + "), COUNT(*), COUNT(" + c +
                       ") FROM STORE_QTY WHERE STOCK_ID = ?";
    if (scope.singleProduct()) text += " AND PROD_ID = ?";
    // MIN and MAX ignore nulls, so the counts are compared as well: rows holding 0 and null have
    // MIN 0 and MAX 0, but COUNT(*) 2 against COUNT 1, and the product is kept.
    return text + " GROUP BY PROD_ID HAVING MIN(" + c + ") <> 0 OR MAX(" + c + ") <> 0 OR COUNT(*) <> COUNT(" +
           c + ")";
}

BalanceUpdate replaceBalance(const char* name) {
    return {kStoreQty, {name}, std::string(name) + " = ?", rowKey(kStoreQty), withKey(kStoreQty, {name})};
}

BalanceUpdate addToBalance(const char* name) {
    return {kStoreQty, {name}, addedTo(name), rowKey(kStoreQty), withKey(kStoreQty, {name})};
}

} // namespace vornel::recount
