/*
 * Builds the SELECT texts that read balances, products and bill costs, narrowed to one product
 * when the scope names one. The caller binds a value for each question mark the same arguments
 * bring in.
 */
#include "recount/sql/CheckStatements.h"

#include "recount/sql/RollUpStatements.h"

namespace vornel::recount {

std::string checkedBalances(bool oneWarehouse, const RunScope& scope) {
    std::string where;
    if (oneWarehouse) where += " WHERE STOCK_ID = ?";
    // With both conditions the warehouse is bound first, then the product.
    if (scope.singleProduct()) where += std::string(where.empty() ? " WHERE " : " AND ") + "PROD_ID = ?";
    return "SELECT PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, LEND_QTY FROM STORE_QTY" + where +
           " ORDER BY PROD_ID, STOCK_ID";
}

namespace {

constexpr const char* kProductColumns =
    "SELECT PROD_ID, STOCK_QTY, MS, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT";

} // namespace

std::string checkedProducts(const RunScope& scope) {
    return std::string(kProductColumns) + (scope.singleProduct() ? " WHERE PROD_ID = ?" : "") + " ORDER BY PROD_ID";
}

std::string checkedProductsPage(const RunScope& scope, bool afterAnId) {
    std::string text = kProductColumns;
    if (scope.singleProduct()) return text + " WHERE PROD_ID = ?";
    // The bound id is the last one already read: the strict comparison and the order by PROD_ID
    // make the next page start right after it, with no row repeated.
    if (afterAnId) text += " WHERE PROD_ID > ?";
    return text + " ORDER BY PROD_ID ROWS " + std::to_string(kCheckedProductsPage);
}

std::string checkedNoStockProducts() { return "SELECT PROD_ID, STOCK_QTY FROM PRODUCT WHERE " + keepsNoStock(); }

std::string billCosts(const RunScope& scope) {
    // A product without lines in PD_BOM gets no row. SUM skips null amounts while COUNT(*) counts
    // their lines, so lines of 5 and null give 5 and 2.
    return std::string("SELECT PROD_ID, SUM(SUB_AMT), COUNT(*) FROM PD_BOM") + (scope.singleProduct() ? " WHERE PROD_ID = ?" : "") +
           " GROUP BY PROD_ID";
}

} // namespace vornel::recount
