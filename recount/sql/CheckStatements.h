#pragma once

#include "recount/RunScope.h"

#include <cstddef>
#include <string>

// The drift check's and the balance explanation's reads of the stored values, all in one
// read-only transaction: they recompute in C++ what a correction writes (check/).
namespace vornel::recount {

// The balance rows, by product and warehouse: every one, or those of one warehouse
// (`oneWarehouse`) and of one product (`oneProduct`), the ids bound in that order.
std::string checkedBalances(bool oneWarehouse, const RunScope& scope);

// The product master rows, by id: every one, or (`oneProduct`, its id bound) one.
std::string checkedProducts(const RunScope& scope);
// The same rows as the drift check reads them: the target product's (`oneProduct`), or a
// page of kCheckedProductsPage by id, from the first or after the id bound (`afterAnId`).
inline constexpr size_t kCheckedProductsPage = 10000;
std::string checkedProductsPage(const RunScope& scope, bool afterAnId);

// The products that keep no stock, with the flag, for the check to test it as it does.
std::string checkedNoStockProducts();

// The bill of materials' cost per product, and its line count.
std::string billCosts(const RunScope& scope);

// The warehouses that balance rows name but the warehouse list does not (each once).
inline constexpr const char* kUnlistedWarehouses =
    "SELECT DISTINCT S.STOCK_ID FROM STORE_QTY S WHERE S.STOCK_ID IS NOT NULL "
    "AND S.PROD_ID IS NOT NULL AND NOT EXISTS "
    "(SELECT 1 FROM STOCK_ITEM I WHERE I.STOCK_ID = S.STOCK_ID)";

} // namespace vornel::recount
