/*
 * Runs one pass over the warehouse list, read once at the start. For each row it updates the
 * window, stores the current warehouse in the shared state and calls the pass, whose failure ends
 * the loop.
 */
#include "recount/WarehouseLoop.h"

#include "recount/FailurePlace.h"
#include "recount/Statements.h"
#include "recount/Warehouses.h"

#include "db/TextCodec.h"

#include <chrono>

namespace vornel::recount {

db::ResultSet readWarehouseList(RecountContext& context) {
    return context.db.connection().execute(sql::kWarehouseList);
}

void recountEachWarehouse(RecountContext& context, const char* viewPrefix,
                          void (*pass)(RecountContext&), const char* passName) {
    const db::ResultSet list = readWarehouseList(context);
    const size_t idColumn = list.column("STOCK_ID");
    const size_t nameColumn = list.column("STOCK_NAME");
    context.window.setGaugeMax(Gauge::Warehouse, static_cast<int>(list.rowCount()));
    // The gauge's maximum is already 0 here, so an empty list leaves it empty.
    if (list.rowCount() == 0) return;
    context.window.setGaugeValue(Gauge::Warehouse, 0);
    for (size_t row = 0; row < list.rowCount(); ++row) {
        std::string stockId = list.at(row, idColumn).value_or("");
        context.window.showWarehouse(stockId + ":" + list.at(row, nameColumn).value_or(""));
        context.window.advanceGauge(Gauge::Warehouse);
        // The pass receives only the context, so the id and view name must be set before it runs.
        context.state.currentStockId = stockId;
        context.state.currentViewName = viewPrefix + stockId;
        // Guards the pass alone: a warehouse passed over is still shown, counted and followed by
        // the pause.
        if (isRecounted(stockId))
            at(std::string(passName) + ", warehouse '" + db::utf8FromBig5(stockId) + "'",
               [&] { pass(context); });
        context.window.pause(std::chrono::milliseconds(500));
    }
}

} // namespace vornel::recount
