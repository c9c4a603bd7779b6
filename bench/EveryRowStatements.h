/*
 * SQL for the baseline's roll-ups, in two sets. For the whole catalogue the totals are zeroed,
 * raised by one warehouse at a time, and then zeroed again for products that keep no stock. For
 * one product each total comes from a single sum over its balance rows.
 */
#pragma once

#include "recount/sql/RollUpStatements.h"

#include <string>

// Statements only the every-row baseline sends. A missing balance row adds 0, as a null
// balance there does.

namespace vornel::bench::every_row_sql {

// Also clears nulls: null plus a number is null in SQL, so without this a null total would stay
// null through every add.
inline constexpr const char* kZeroProductLendQty = "UPDATE PRODUCT SET LEND_QTY = 0 ";
// The inner select must find at most one row per product and warehouse, as Firebird rejects a
// scalar subquery that returns more.
inline constexpr const char* kAddWarehouseLendQty =
    "UPDATE PRODUCT SET LEND_QTY = LEND_QTY + COALESCE((SELECT LEND_QTY FROM STORE_QTY "
    "WHERE STORE_QTY.PROD_ID = PRODUCT.PROD_ID AND STORE_QTY.STOCK_ID = ?), 0)";
inline const std::string kZeroNoStockLendQty =
    "UPDATE STORE_QTY SET LEND_QTY = 0 WHERE PROD_ID IN (SELECT PROD_ID FROM PRODUCT WHERE " + recount::keepsNoStock() + " )";
inline const std::string kZeroNoStockProductLendQty = "UPDATE PRODUCT SET LEND_QTY = 0 WHERE " + recount::keepsNoStock() + " ";
inline constexpr const char* kSumOneProductLendQty =
    "UPDATE PRODUCT SET LEND_QTY = COALESCE((SELECT SUM(LEND_QTY) FROM STORE_QTY "
    "WHERE STORE_QTY.PROD_ID = PRODUCT.PROD_ID), 0) WHERE PROD_ID = ?";
inline constexpr const char* kZeroProductTotals = "UPDATE PRODUCT SET NOW_QTY = 0, BEFORE_QTY = 0 ";
inline constexpr const char* kAddWarehouseNowQty =
    "UPDATE PRODUCT SET NOW_QTY = NOW_QTY + COALESCE((SELECT NOW_QTY FROM STORE_QTY "
    "WHERE STORE_QTY.PROD_ID = PRODUCT.PROD_ID AND STORE_QTY.STOCK_ID = ?), 0)";
inline constexpr const char* kAddWarehouseBeforeQty =
    "UPDATE PRODUCT SET BEFORE_QTY = BEFORE_QTY + COALESCE((SELECT BEFORE_QTY FROM STORE_QTY "
    "WHERE STORE_QTY.PROD_ID = PRODUCT.PROD_ID AND STORE_QTY.STOCK_ID = ?), 0)";
inline const std::string kZeroNoStockNowQty =
    "UPDATE STORE_QTY SET NOW_QTY = 0 WHERE PROD_ID IN (SELECT PROD_ID FROM PRODUCT WHERE " + recount::keepsNoStock() + " )";
inline const std::string kZeroNoStockProductNowQty = "UPDATE PRODUCT SET NOW_QTY = 0 WHERE " + recount::keepsNoStock() + " ";
inline constexpr const char* kSumOneProductNowQty =
    "UPDATE PRODUCT SET NOW_QTY = COALESCE((SELECT SUM(NOW_QTY) FROM STORE_QTY "
    "WHERE STORE_QTY.PROD_ID = PRODUCT.PROD_ID), 0) WHERE PROD_ID = ?";
// An aggregate without GROUP BY returns one row even when nothing matches; COALESCE then turns its
// null into 0.
inline constexpr const char* kSumOneProductBeforeQty =
    "SELECT COALESCE(SUM(BEFORE_QTY), 0) FROM STORE_QTY WHERE PROD_ID = ?";
inline constexpr const char* kWriteOneProductBeforeQty = "UPDATE PRODUCT SET BEFORE_QTY = ? WHERE PROD_ID = ?";

} // namespace vornel::bench::every_row_sql
