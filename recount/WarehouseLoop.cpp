#include "recount/WarehouseLoop.h"

#include "recount/FailurePlace.h"
#include "recount/Statements.h"
#include "recount/Warehouses.h"

#include "db/TextCodec.h"

#include <chrono>

namespace vornel::recount {

void openWarehouseList(RecountContext& context) {
    auto& list = context.db.warehouseList();
    list.close();
    list.setCommandText(sql::kWarehouseList);
    list.open();
}

void recountEachWarehouse(RecountContext& context, const char* viewPrefix,
                          void (*pass)(RecountContext&), const char* passName) {
    openWarehouseList(context);
    auto& list = context.db.warehouseList();
    context.window.setGaugeMax(Gauge::Warehouse, static_cast<int>(list.recordCount()));
    if (list.recordCount() == 0) return;
    context.window.setGaugeValue(Gauge::Warehouse, 0);
    for (list.first(); !list.eof(); list.next()) {
        std::string stockId = list.fieldAsText("STOCK_ID");
        context.window.showWarehouse(stockId + ":" + list.fieldAsText("STOCK_NAME"));
        context.window.advanceGauge(Gauge::Warehouse);
        context.state.currentStockId = stockId;
        context.state.currentViewName = viewPrefix + stockId;
        if (isRecounted(stockId))
            at(std::string(passName) + ", warehouse '" + db::utf8FromBig5(stockId) + "'",
               [&] { pass(context); });
        context.window.pause(std::chrono::milliseconds(500));
    }
}

} // namespace vornel::recount
