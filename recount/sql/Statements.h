#pragma once

#include "db/Value.h"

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

// Recount passes.
inline constexpr const char* kViewLookup =
    "SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = ?";
inline constexpr const char* kWriteNowQty =
    "UPDATE STORE_QTY SET NOW_QTY = ? WHERE PROD_ID = ? AND STOCK_ID = ?";
inline constexpr const char* kWriteLendQty =
    "UPDATE STORE_QTY SET LEND_QTY = ? WHERE PROD_ID = ? AND STOCK_ID = ?";
// A correction as the difference seen in the pass's snapshot, so that postings committed
// since then stay in the balance. A null balance counts as 0.
inline constexpr const char* kAddNowQty =
    "UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + ? WHERE PROD_ID = ? AND STOCK_ID = ?";
inline constexpr const char* kAddLendQty =
    "UPDATE STORE_QTY SET LEND_QTY = COALESCE(LEND_QTY, 0) + ? WHERE PROD_ID = ? AND STOCK_ID = ?";

// On-hand correction run.
inline constexpr const char* kDeleteProductlessScrap = " delete from  void_sub where prod_id is null ";
// The rows it deletes, whole, for the journal.
inline constexpr const char* kProductlessScrapRows = "SELECT * FROM VOID_SUB WHERE PROD_ID IS NULL";

// Lent roll-ups.
inline constexpr const char* kReadProduct = "SELECT * FROM PRODUCT WHERE PROD_ID = ?";
inline constexpr const char* kZeroOneProductStoreLendQty = "UPDATE STORE_QTY SET LEND_QTY = 0 WHERE PROD_ID = ?";
inline constexpr const char* kZeroOneProductLendQty = "UPDATE PRODUCT SET LEND_QTY = 0 WHERE PROD_ID = ?";

// On-hand roll-ups.
// The standard cost of a product made from its bill of materials ('Y' in MS) is the sum of
// the bill's amounts: for every such product that keeps no stock, for those of them whose
// cost differs, or for the target product (known to keep no stock).
enum class CostedProducts { NoStock, NoStockChanged, Target };
inline db::Lines standardCost(CostedProducts which) {
    const std::string billCost = "(SELECT SUM(SUB_AMT) FROM PD_BOM WHERE PROD_ID = PRODUCT.PROD_ID)";
    db::Lines lines{"UPDATE PRODUCT SET ", " STD_COST=" + billCost,
                    which == CostedProducts::Target ? "WHERE PROD_ID = ?" : "WHERE " + keepsNoStock(),
                    "  AND MS        = 'Y'"};
    if (which == CostedProducts::NoStockChanged) lines.push_back("  AND STD_COST IS DISTINCT FROM " + billCost);
    return lines;
}
inline constexpr const char* kZeroOneProductStoreNowQty = "UPDATE STORE_QTY SET NOW_QTY = 0 WHERE PROD_ID = ?";
inline constexpr const char* kZeroOneProductNowQty = "UPDATE PRODUCT SET NOW_QTY = 0 WHERE PROD_ID = ?";

// Set-based roll-ups: each total in one statement over the listed warehouses, written
// only where it changes. A missing balance row adds 0.
inline constexpr const char* kDuplicateBalanceRow =
    "SELECT FIRST 1 S.PROD_ID, S.STOCK_ID FROM STORE_QTY S "
    "WHERE S.STOCK_ID IN (SELECT STOCK_ID FROM STOCK_ITEM) AND S.PROD_ID IN (SELECT PROD_ID FROM PRODUCT) "
    "GROUP BY S.PROD_ID, S.STOCK_ID HAVING COUNT(*) > 1";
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
inline const std::string kZeroNoStockProductLendQtyChanged =
    "UPDATE PRODUCT SET LEND_QTY = 0 WHERE " + keepsNoStock() + " AND LEND_QTY IS DISTINCT FROM 0";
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
inline constexpr const char* kAddProductNowAndBeforeQty =
    "UPDATE PRODUCT SET NOW_QTY = COALESCE(NOW_QTY, 0) + ?, BEFORE_QTY = COALESCE(BEFORE_QTY, 0) + ? "
    "WHERE PROD_ID = ?";
inline const std::string kZeroNoStockProductNowQtyChanged =
    "UPDATE PRODUCT SET NOW_QTY = 0 WHERE " + keepsNoStock() + " AND NOW_QTY IS DISTINCT FROM 0";
// Single product: every balance row of the product counts, listed warehouse or not.
// The difference of a total `column` (NOW_QTY, BEFORE_QTY, LEND_QTY) from the product's
// balances, then the product id, when they differ; and the statement that adds it.
inline std::string oneProductDifference(const std::string& column) {
    const std::string sum =
        "COALESCE((SELECT SUM(" + column + ") FROM STORE_QTY WHERE PROD_ID = P.PROD_ID), 0)";
    return "SELECT " + sum + " - COALESCE(P." + column + ", 0), P.PROD_ID FROM PRODUCT P " +
           "WHERE P.PROD_ID = ? AND P." + column + " IS DISTINCT FROM " + sum;
}
inline std::string addToProductTotal(const std::string& column) {
    return "UPDATE PRODUCT SET " + column + " = COALESCE(" + column + ", 0) + ? WHERE PROD_ID = ?";
}
// Balances of products that keep no stock are zeroed where they are not 0: the products
// are found from the product master (a few rows), then zeroed a list at a time, instead
// of one statement that tests every balance row against the product master.
inline std::string noStockProductsWithBalance(const std::string& column) {
    return "SELECT DISTINCT S.PROD_ID FROM PRODUCT P JOIN STORE_QTY S ON S.PROD_ID = P.PROD_ID "
           "WHERE " + keepsNoStock("P.") + " AND S." + column + " IS DISTINCT FROM 0";
}
inline std::string zeroBalancesOf(const std::string& column, size_t products) {
    std::string list;
    for (size_t i = 0; i < products; ++i) list += i ? ", ?" : "?";
    return "UPDATE STORE_QTY SET " + column + " = 0 WHERE PROD_ID IN (" + list + ") AND " + column +
           " IS DISTINCT FROM 0";
}

} // namespace vornel::recount::sql
