#pragma once

#include "db/Value.h"
#include "recount/sql/BalanceUpdate.h"

#include <cstddef>
#include <string>

// The roll-ups into the product master: each total corrected by its difference from the
// balances, the products that keep no stock held at 0, the standard cost of products made
// from their bill of materials.
//
// The drift check and the balance explanation recompute the same values in C++, inside one
// read (check/CorrectionRules.h); RollUpRulesAgree in tests/batch/DriftCheckTest.cpp holds
// the two forms to each other on one store.
namespace vornel::recount {

// The product master's flags these rules read: STOCK_QTY 'N' keeps no stock, MS 'Y' is
// costed from its bill of materials.
inline constexpr const char* kNoStockFlag = "N";
inline constexpr const char* kCostedFromBillFlag = "Y";
// The same flags tested on a value read: exactly the flag; null is neither.
inline bool hasNoStockFlag(const db::Value& stockQty) { return stockQty == db::Value(kNoStockFlag); }
inline bool hasCostedFromBillFlag(const db::Value& ms) { return ms == db::Value(kCostedFromBillFlag); }

// The products that keep no stock: their balances and totals are held at 0. `alias`
// ("P.") qualifies the product master's column.
inline std::string keepsNoStock(const std::string& alias = "") {
    return alias + "STOCK_QTY = '" + kNoStockFlag + "'";
}
inline std::string keepsStock(const std::string& alias = "") {
    return alias + "STOCK_QTY IS DISTINCT FROM '" + kNoStockFlag + "'";
}
// Their ids.
std::string noStockProductIds();
// The target product's master row, to read its flag.
inline constexpr const char* kReadProduct = "SELECT * FROM PRODUCT WHERE PROD_ID = ?";

// The check recomputes the totals below in check/CorrectionRules.h (listedRollUp,
// oneProductRollUp, keepingNoStockAtZero).

// All products. Each total is read with its difference from the balances over the listed
// warehouses in one snapshot, then corrected by that difference, so a posting committed in
// between (it changes a balance and the total alike) stays in the total; it is written only
// where it changes, and a missing balance row adds 0. Products that keep no stock are
// zeroed. The last column counts a product's balance rows beyond one per warehouse: the
// same read finds duplicate rows, which stop the roll-up.
inline const std::string kLendTotalDifferences =
    "SELECT COALESCE(T.LEND_SUM, 0) - COALESCE(P.LEND_QTY, 0), P.PROD_ID, "
    "COALESCE(T.BALANCE_ROWS - T.WAREHOUSES, 0) FROM PRODUCT P LEFT JOIN ("
    "SELECT S.PROD_ID, SUM(S.LEND_QTY) AS LEND_SUM, COUNT(*) AS BALANCE_ROWS, "
    "COUNT(DISTINCT S.STOCK_ID) AS WAREHOUSES "
    "FROM STORE_QTY S JOIN STOCK_ITEM I ON I.STOCK_ID = S.STOCK_ID GROUP BY S.PROD_ID"
    ") T ON T.PROD_ID = P.PROD_ID "
    "WHERE (" + keepsStock("P.") + " AND P.LEND_QTY IS DISTINCT FROM COALESCE(T.LEND_SUM, 0)) "
    "OR T.BALANCE_ROWS > T.WAREHOUSES";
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
// The differences of kOnHandTotalDifferences added to NOW_QTY and BEFORE_QTY.
BalanceUpdate addToProductNowAndBeforeQty();
// A total `name` of the products that keep no stock zeroed where it is not 0.
BalanceUpdate zeroNoStockTotals(const char* name);
// Balances of products that keep no stock are zeroed where they are not 0: the products
// are found from the product master (a few rows), then zeroed a list at a time, instead
// of one statement that tests every balance row against the product master.
std::string noStockProductsWithBalance(const std::string& column);
BalanceUpdate zeroBalancesOf(const char* name, size_t products);

// Single product: every balance row of the product counts, listed warehouse or not.
// The difference of a total `column` (NOW_QTY, BEFORE_QTY, LEND_QTY) from the product's
// balances, then the product id, when they differ; and the statement that adds it.
std::string oneProductDifference(const std::string& column);
BalanceUpdate addToProductTotal(const char* name);
// `name` zeroed in the target product's rows of `table`, when it keeps no stock.
BalanceUpdate zeroOneProduct(const BalanceTable& table, const char* name);

// The standard cost of a product made from its bill of materials ('Y' in MS) is the sum of
// the bill's amounts (null without lines): for every such product that keeps no stock, for
// those of them whose cost differs, or for the target product (known to keep no stock).
// The check recomputes it in check/CorrectionRules.h (standardCostAfter).
enum class CostedProducts { NoStock, NoStockChanged, Target };
BalanceUpdate standardCost(CostedProducts which);

} // namespace vornel::recount
