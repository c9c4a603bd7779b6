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

int recountEachWarehouse(RecountContext& context, const char* viewPrefix,
                         void (*pass)(RecountContext&, const WarehousePass&), const char* passName) {
    openWarehouseList(context);
    auto& list = context.db.warehouseList();
    context.progress.setGaugeMax(Gauge::Warehouse, static_cast<int>(list.recordCount()));
    if (list.recordCount() == 0) return 0;
    context.progress.setGaugeValue(Gauge::Warehouse, 0);
    int recounted = 0;
    for (list.first(); !list.eof(); list.next()) {
        const WarehousePass warehouse{list.fieldAsText("STOCK_ID"),
                                      viewPrefix + list.fieldAsText("STOCK_ID")};
        context.progress.showWarehouse(warehouse.stockId + ":" + list.fieldAsText("STOCK_NAME"));
        context.progress.advanceGauge(Gauge::Warehouse);
        if (isRecounted(warehouse.stockId)) {
            ++recounted;
            at(std::string(passName) + ", warehouse '" + db::utf8FromBig5(warehouse.stockId) + "'",
               [&] { pass(context, warehouse); });
        }
        context.progress.pause(std::chrono::milliseconds(500));
    }
    return recounted;
}

} // namespace vornel::recount
