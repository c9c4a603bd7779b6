#pragma once

#include "recount/RecountContext.h"

namespace vornel::recount {

// Walks the warehouse list: shows each warehouse, steps the warehouse gauge, sets the
// current warehouse id and view name (prefix + id), runs `pass` unless the id holds
// "/", and pauses 500 ms after each warehouse. A failure names `passName` and the
// warehouse.
void recountEachWarehouse(RecountContext& context, const char* viewPrefix,
                          void (*pass)(RecountContext&), const char* passName);

// The warehouse list: STOCK_ID, STOCK_NAME in id order.
db::ResultSet readWarehouseList(RecountContext& context);

} // namespace vornel::recount
