/*
 * Builds the SQL that brings product totals, no-stock balances and standard costs in line with the
 * stored rows. Nothing runs here: the functions return query text or a BalanceUpdate, whose
 * parameter list names columns in the order of the placeholders. A difference query comes first,
 * and its row supplies the values that the matching update binds.
 */
#include "recount/sql/RollUpStatements.h"

#include "recount/sql/BalanceStatements.h"

namespace vornel::recount {

std::string noStockProductIds() { return "SELECT PROD_ID FROM PRODUCT WHERE " + keepsNoStock(); }

BalanceUpdate addToProductNowAndBeforeQty() {
    return {kProductTotals,
            {column::kNowQty, column::kBeforeQty},
            addedTo(column::kNowQty) + ", " + addedTo(column::kBeforeQty),
            productKey(),
            {column::kNowQty, column::kBeforeQty, column::kProduct}};
}

BalanceUpdate zeroNoStockTotals(const char* name) {
    // IS DISTINCT FROM is also true for null, so a null total becomes 0.
    return {kProductTotals, {name}, std::string(name) + " = 0",
            keepsNoStock() + " AND " + name + " IS DISTINCT FROM 0"};
}

std::string noStockProductsWithBalance(const std::string& column) {
    return "SELECT DISTINCT S.PROD_ID FROM PRODUCT P JOIN STORE_QTY S ON S.PROD_ID = P.PROD_ID "
           "WHERE " + keepsNoStock("P.") + " AND S." + column + " IS DISTINCT FROM 0";
}

// `products` must be at least 1, since an empty IN list is not valid SQL; 3 gives IN (?, ?, ?) and
// three product parameters.
BalanceUpdate zeroBalancesOf(const char* name, size_t products) {
    std::string list;
    for (size_t i = 0; i < products; ++i) list += i ? ", ?" : "?";
    return {kStoreQty, {name}, std::string(name) + " = 0",
            std::string(column::kProduct) + " IN (" + list + ") AND " + name + " IS DISTINCT FROM 0",
            std::vector<const char*>(products, column::kProduct)};
}

// A total of 7 against balances summing to 10 returns 3. A null total against a sum of 0 is
// returned too, with difference 0.
std::string oneProductDifference(const std::string& column) {
    const std::string sum =
        "COALESCE((SELECT SUM(" + column + ") FROM STORE_QTY WHERE PROD_ID = P.PROD_ID), 0)";
    return "SELECT " + sum + " - COALESCE(P." + column + ", 0), P.PROD_ID FROM PRODUCT P " +
           "WHERE P.PROD_ID = ? AND P." + column + " IS DISTINCT FROM " + sum;
}

BalanceUpdate addToProductTotal(const char* name) {
    return {kProductTotals, {name}, addedTo(name), productKey(), {name, column::kProduct}};
}

BalanceUpdate zeroOneProduct(const BalanceTable& table, const char* name) {
    return {table, {name}, std::string(name) + " = 0", productKey(), {column::kProduct}};
}

BalanceUpdate standardCost(CostedProducts which) {
    // PRODUCT.PROD_ID ties the subquery to the row being updated; unqualified, it would compare
    // PD_BOM's column with itself.
    const std::string billCost = "(SELECT SUM(SUB_AMT) FROM PD_BOM WHERE PROD_ID = PRODUCT.PROD_ID)";
    std::string where = (which == CostedProducts::Target ? productKey() : keepsNoStock()) + " AND MS = '" +
                        kCostedFromBillFlag + "'";
    // Two nulls are not distinct, so a product without bill lines whose cost is already null is
    // left alone.
    if (which == CostedProducts::NoStockChanged) where += " AND STD_COST IS DISTINCT FROM " + billCost;
    std::vector<const char*> params;
    if (which == CostedProducts::Target) params.push_back(column::kProduct);
    return {kProductTotals, {column::kStdCost}, std::string(column::kStdCost) + " = " + billCost, where, params};
}

} // namespace vornel::recount
