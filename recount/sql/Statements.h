#pragma once

#include "db/Value.h"
#include "recount/sql/BalanceUpdate.h"

#include <string>

// Fixed statement texts of the runs and the statements that take bound values.

namespace vornel::recount::sql {

inline constexpr const char* kWarehouseList = "SELECT STOCK_ID,STOCK_NAME FROM STOCK_ITEM ORDER BY STOCK_ID ";
inline constexpr const char* kCutOffDate = "0000/01/01";
inline constexpr const char* kOnHandViewPrefix = "VIEW_";
inline constexpr const char* kLentViewPrefix = "VIEW_L";

inline constexpr const char* kSplitReturnProbe =
    "SELECT FIRST 1 ASTOCK_ID,BSTOCK_ID,ASTOCK_QTY,BSTOCK_QTY FROM SALBK_SUB WHERE ASTOCK_QTY <> 0 OR BSTOCK_QTY <> 0";

// The products that keep no stock ('N'): their balances and totals are held at 0.
// `alias` ("P.") qualifies the product master's column.
inline std::string keepsNoStock(const std::string& alias = "") { return alias + "STOCK_QTY = 'N'"; }
inline std::string keepsStock(const std::string& alias = "") {
    return alias + "STOCK_QTY IS DISTINCT FROM 'N'";
}

// Writes on the balance tables, in their parts.
inline std::string updateText(const BalanceUpdate& update) {
    std::string text = std::string("UPDATE ") + update.table.name + " SET " + update.set;
    if (!update.where.empty()) text += " WHERE " + update.where;
    if (update.firstRowOnly) text += " ROWS 1";
    return text;
}
// The condition that names one row of `table` by its key columns, in their order.
inline std::string rowKey(const BalanceTable& table) {
    std::string where;
    for (const char* name : table.key) where += std::string(where.empty() ? "" : " AND ") + name + " = ?";
    return where;
}
// The rows of one product, in either table.
inline std::string productKey() { return std::string(column::kProduct) + " = ?"; }
inline std::string addedTo(const char* name) {
    return std::string(name) + " = COALESCE(" + name + ", 0) + ?";
}

// Stored balances of `column` in one warehouse (and the target product), one row per
// product whose rows there are not all exactly 0.
inline std::string storedBalances(const char* column, bool oneProduct) {
    const std::string c(column);
    std::string text = "SELECT PROD_ID, MIN(" + c + "), MAX(" + c + "), COUNT(*), COUNT(" + c +
                       ") FROM STORE_QTY WHERE STOCK_ID = ?";
    if (oneProduct) text += " AND PROD_ID = ?";
    return text + " GROUP BY PROD_ID HAVING MIN(" + c + ") <> 0 OR MAX(" + c + ") <> 0 OR COUNT(*) <> COUNT(" +
           c + ")";
}
inline std::string noStockProducts() { return "SELECT PROD_ID FROM PRODUCT WHERE " + keepsNoStock(); }
inline constexpr const char* kProductLookup = "SELECT PROD_ID FROM PRODUCT WHERE PROD_ID = ?";
// For reports only; asked for after kTableColumns shows the column is there.
inline constexpr const char* kProductNames = "SELECT PROD_ID, PROD_NAME FROM PRODUCT";
inline constexpr const char* kProductName = "SELECT PROD_ID, PROD_NAME FROM PRODUCT WHERE PROD_ID = ?";

// The views whose names start with a prefix, each with the stamp this program left on it.
// Read as text, not as blobs: each blob costs round trips of its own (open, read, close).
// A source too long for the text reads as null, and that view is made again, as any view
// whose stamp does not match.
inline constexpr const char* kStoredViews =
    "SELECT RDB$RELATION_NAME, CASE WHEN CHAR_LENGTH(RDB$VIEW_SOURCE) <= 16000 "
    "THEN CAST(RDB$VIEW_SOURCE AS VARCHAR(16000)) END, CAST(RDB$DESCRIPTION AS VARCHAR(200)) "
    "FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH ? AND RDB$VIEW_BLR IS NOT NULL";
// What begins the comment this program stamps its views with (KeptView).
inline constexpr const char* kViewStampPrefix = "vornel view ";
// The views this program stamped, by name; the stamp's prefix bound.
inline constexpr const char* kStampedViews =
    "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
    "AND CAST(RDB$DESCRIPTION AS VARCHAR(200)) STARTING WITH ? ORDER BY RDB$RELATION_NAME";
// The table the claim lives in (CorrectionClaim), and whether a table is there.
inline constexpr const char* kClaimTable = "VORNEL_CLAIM";
inline constexpr const char* kRelationLookup = "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?";
// One view's source and stamp, as above, to stamp a view just made.
inline constexpr const char* kStoredView =
    "SELECT CAST(RDB$VIEW_SOURCE AS VARCHAR(16000)), CAST(RDB$DESCRIPTION AS VARCHAR(200)) FROM RDB$RELATIONS "
    "WHERE RDB$RELATION_NAME = ? AND RDB$VIEW_BLR IS NOT NULL";

// A table's columns and its primary key, in key order.
inline constexpr const char* kTableColumns =
    "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?";
inline constexpr const char* kPrimaryKeyColumns =
    "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S "
    "ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = ? "
    "AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY S.RDB$FIELD_POSITION";

// Recount passes.
inline constexpr const char* kViewLookup =
    "SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = ?";
inline std::vector<const char*> withKey(const BalanceTable& table, std::vector<const char*> first) {
    first.insert(first.end(), table.key.begin(), table.key.end());
    return first;
}
inline BalanceUpdate replaceBalance(const char* name) {
    return {kStoreQty, {name}, std::string(name) + " = ?", rowKey(kStoreQty), withKey(kStoreQty, {name})};
}
// A correction as the difference seen in the pass's snapshot, so that postings committed
// since then stay in the balance. A null balance counts as 0.
inline BalanceUpdate addToBalance(const char* name) {
    return {kStoreQty, {name}, addedTo(name), rowKey(kStoreQty), withKey(kStoreQty, {name})};
}
inline const std::string kWriteNowQty = updateText(replaceBalance(column::kNowQty));
inline const std::string kWriteLendQty = updateText(replaceBalance(column::kLendQty));

// On-hand correction run.
inline constexpr const char* kDeleteProductlessScrap = " delete from  void_sub where prod_id is null ";
// The rows it deletes, whole, for the journal.
inline constexpr const char* kProductlessScrapRows = "SELECT * FROM VOID_SUB WHERE PROD_ID IS NULL";

// Lent roll-ups.
inline constexpr const char* kReadProduct = "SELECT * FROM PRODUCT WHERE PROD_ID = ?";
// `name` zeroed in the target product's rows of `table`.
inline BalanceUpdate zeroOneProduct(const BalanceTable& table, const char* name) {
    return {table, {name}, std::string(name) + " = 0", productKey(), {column::kProduct}};
}

// On-hand roll-ups.
// The standard cost of a product made from its bill of materials ('Y' in MS) is the sum of
// the bill's amounts: for every such product that keeps no stock, for those of them whose
// cost differs, or for the target product (known to keep no stock).
enum class CostedProducts { NoStock, NoStockChanged, Target };
inline BalanceUpdate standardCost(CostedProducts which) {
    const std::string billCost = "(SELECT SUM(SUB_AMT) FROM PD_BOM WHERE PROD_ID = PRODUCT.PROD_ID)";
    std::string where = (which == CostedProducts::Target ? productKey() : keepsNoStock()) + " AND MS = 'Y'";
    if (which == CostedProducts::NoStockChanged) where += " AND STD_COST IS DISTINCT FROM " + billCost;
    std::vector<const char*> params;
    if (which == CostedProducts::Target) params.push_back(column::kProduct);
    return {kProductTotals, {column::kStdCost}, std::string(column::kStdCost) + " = " + billCost, where, params};
}

// Set-based roll-ups: each total in one statement over the listed warehouses, written
// only where it changes. A missing balance row adds 0.
inline constexpr const char* kDuplicateBalanceRow =
    "SELECT FIRST 1 S.PROD_ID, S.STOCK_ID FROM STORE_QTY S "
    "WHERE S.STOCK_ID IN (SELECT STOCK_ID FROM STOCK_ITEM) AND S.PROD_ID IN (SELECT PROD_ID FROM PRODUCT) "
    "GROUP BY S.PROD_ID, S.STOCK_ID HAVING COUNT(*) > 1";
// Every such pair, with its rows, for a correction to refuse before it writes.
inline constexpr const char* kDuplicateBalanceRows =
    "SELECT S.PROD_ID, S.STOCK_ID, COUNT(*) FROM STORE_QTY S "
    "WHERE S.STOCK_ID IN (SELECT STOCK_ID FROM STOCK_ITEM) AND S.PROD_ID IN (SELECT PROD_ID FROM PRODUCT) "
    "GROUP BY S.PROD_ID, S.STOCK_ID HAVING COUNT(*) > 1 ORDER BY 1, 2";
// Each total is read with its difference from the balances in one snapshot and then
// corrected by that difference, so a posting committed in between (it changes a balance
// and the total alike) stays in the total. Products that keep no stock are zeroed. The
// last column counts a product's balance rows beyond one per warehouse: the same read
// finds duplicate rows, which stop the roll-up.
inline const std::string kLendTotalDifferences =
    "SELECT COALESCE(T.LEND_SUM, 0) - COALESCE(P.LEND_QTY, 0), P.PROD_ID, "
    "COALESCE(T.BALANCE_ROWS - T.WAREHOUSES, 0) FROM PRODUCT P LEFT JOIN ("
    "SELECT S.PROD_ID, SUM(S.LEND_QTY) AS LEND_SUM, COUNT(*) AS BALANCE_ROWS, "
    "COUNT(DISTINCT S.STOCK_ID) AS WAREHOUSES "
    "FROM STORE_QTY S JOIN STOCK_ITEM I ON I.STOCK_ID = S.STOCK_ID GROUP BY S.PROD_ID"
    ") T ON T.PROD_ID = P.PROD_ID "
    "WHERE (" + keepsStock("P.") + " AND P.LEND_QTY IS DISTINCT FROM COALESCE(T.LEND_SUM, 0)) "
    "OR T.BALANCE_ROWS > T.WAREHOUSES";
// A total `name` of the products that keep no stock zeroed where it is not 0.
inline BalanceUpdate zeroNoStockTotals(const char* name) {
    return {kProductTotals, {name}, std::string(name) + " = 0",
            keepsNoStock() + " AND " + name + " IS DISTINCT FROM 0"};
}
inline const std::string kOnHandTotalDifferences =
    "SELECT CASE WHEN " + keepsNoStock("P.") + " THEN 0 ELSE COALESCE(T.NOW_SUM, 0) - COALESCE(P.NOW_QTY, 0) END, "
    "COALESCE(T.BEFORE_SUM, 0) - COALESCE(P.BEFORE_QTY, 0), P.PROD_ID, "
    "COALESCE(T.BALANCE_ROWS - T.WAREHOUSES, 0) FROM PRODUCT P LEFT JOIN ("
    "SELECT S.PROD_ID, SUM(S.NOW_QTY) AS NOW_SUM, SUM(S.BEFORE_QTY) AS BEFORE_SUM, "
    "COUNT(*) AS BALANCE_ROWS, COUNT(DISTINCT S.STOCK_ID) AS WAREHOUSES "
    "FROM STORE_QTY S JOIN STOCK_ITEM I ON I.STOCK_ID = S.STOCK_ID GROUP BY S.PROD_ID"
    ") T ON T.PROD_ID = P.PROD_ID "
    "WHERE (" + keepsStock("P.") + " AND P.NOW_QTY IS DISTINCT FROM COALESCE(T.NOW_SUM, 0)) "
    "OR P.BEFORE_QTY IS DISTINCT FROM COALESCE(T.BEFORE_SUM, 0) OR T.BALANCE_ROWS > T.WAREHOUSES";
inline BalanceUpdate addToProductNowAndBeforeQty() {
    return {kProductTotals,
            {column::kNowQty, column::kBeforeQty},
            addedTo(column::kNowQty) + ", " + addedTo(column::kBeforeQty),
            productKey(),
            {column::kNowQty, column::kBeforeQty, column::kProduct}};
}
// Single product: every balance row of the product counts, listed warehouse or not.
// The difference of a total `column` (NOW_QTY, BEFORE_QTY, LEND_QTY) from the product's
// balances, then the product id, when they differ; and the statement that adds it.
inline std::string oneProductDifference(const std::string& column) {
    const std::string sum =
        "COALESCE((SELECT SUM(" + column + ") FROM STORE_QTY WHERE PROD_ID = P.PROD_ID), 0)";
    return "SELECT " + sum + " - COALESCE(P." + column + ", 0), P.PROD_ID FROM PRODUCT P " +
           "WHERE P.PROD_ID = ? AND P." + column + " IS DISTINCT FROM " + sum;
}
inline BalanceUpdate addToProductTotal(const char* name) {
    return {kProductTotals, {name}, addedTo(name), productKey(), {name, column::kProduct}};
}
// Balances of products that keep no stock are zeroed where they are not 0: the products
// are found from the product master (a few rows), then zeroed a list at a time, instead
// of one statement that tests every balance row against the product master.
inline std::string noStockProductsWithBalance(const std::string& column) {
    return "SELECT DISTINCT S.PROD_ID FROM PRODUCT P JOIN STORE_QTY S ON S.PROD_ID = P.PROD_ID "
           "WHERE " + keepsNoStock("P.") + " AND S." + column + " IS DISTINCT FROM 0";
}
inline BalanceUpdate zeroBalancesOf(const char* name, size_t products) {
    std::string list;
    for (size_t i = 0; i < products; ++i) list += i ? ", ?" : "?";
    return {kStoreQty, {name}, std::string(name) + " = 0",
            std::string(column::kProduct) + " IN (" + list + ") AND " + name + " IS DISTINCT FROM 0",
            std::vector<const char*>(products, column::kProduct)};
}

// Undo: a value put back where the column still holds the value written, in one row (a
// pair of equal rows has a journal row for each); and what the row's column holds.
inline BalanceUpdate restoreValue(const BalanceTable& table, const char* name) {
    std::vector<const char*> params = withKey(table, {name});
    params.push_back(name);
    return {table, {name}, std::string(name) + " = ?", rowKey(table) + " AND " + name + " IS NOT DISTINCT FROM ?",
            params, true};
}
// The decimals each column of a table keeps (scale, negative) and its type: a value of a
// journal with more decimals than its column keeps was never written by a run.
// A table's columns: name, scale, type and length in bytes.
inline constexpr const char* kColumnForms =
    "SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_SCALE, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS R "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = ?";

// The drift check's stored values, of every product or (`oneProduct`, its id bound) one.
inline std::string checkedBalances(bool oneProduct) {
    return std::string("SELECT PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, LEND_QTY FROM STORE_QTY") +
           (oneProduct ? " WHERE PROD_ID = ?" : "") + " ORDER BY PROD_ID, STOCK_ID";
}
inline std::string checkedProducts(bool oneProduct) {
    return std::string("SELECT PROD_ID, STOCK_QTY, MS, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT") +
           (oneProduct ? " WHERE PROD_ID = ?" : "") + " ORDER BY PROD_ID";
}
// The bill of materials' cost per product, and its line count.
inline std::string billCosts(bool oneProduct) {
    return std::string("SELECT PROD_ID, SUM(SUB_AMT), COUNT(*) FROM PD_BOM") + (oneProduct ? " WHERE PROD_ID = ?" : "") +
           " GROUP BY PROD_ID";
}

} // namespace vornel::recount::sql
