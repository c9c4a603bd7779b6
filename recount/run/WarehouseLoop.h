#pragma once

#include "recount/run/BalanceWriter.h"
#include "recount/run/RecountContext.h"

#include <map>
#include <string>

namespace vornel::recount {

// Walks the warehouse list: shows each warehouse, steps the warehouse gauge, runs `pass`
// on it (its id, and its view named prefix + id) unless the id holds "/". Tells the
// progress how many it recounts and which it passes over. A failure names `passName` and the warehouse. Returns how many warehouses
// the pass was started on.
int recountEachWarehouse(RecountContext& context, BalanceWriter& writer, const char* viewPrefix,
                         void (*pass)(RecountContext&, BalanceWriter&, const WarehousePass&), const char* passName);

// Warehouse `stockId` of a pass whose views are named `viewPrefix` + id, with its view
// as `views` (readStoredViews) hold it.
WarehousePass warehousePass(const std::string& stockId, const char* viewPrefix,
                            const std::map<std::string, StoredView>& views);

// The warehouse list: STOCK_ID, STOCK_NAME in id order.
db::ResultSet readWarehouseList(RecountContext& context);

} // namespace vornel::recount
