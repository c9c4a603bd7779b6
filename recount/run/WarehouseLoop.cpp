#include "recount/run/WarehouseLoop.h"

#include "db/DbError.h"
#include "recount/FailurePlace.h"
#include "recount/run/KeptView.h"
#include "recount/run/RecountPass.h"
#include "recount/sql/Warehouses.h"

#include "db/TextCodec.h"

#include <chrono>

namespace vornel::recount {

db::ResultSet readWarehouseList(RecountContext& context) {
    return context.db.connection().execute(kWarehouseList);
}

WarehousePass warehousePass(const std::string& stockId, const char* viewPrefix,
                            const std::map<std::string, StoredView>& views) {
    WarehousePass warehouse{stockId, viewPrefix + stockId, std::nullopt};
    // The catalogue keeps names without their trailing blanks.
    std::string name = catalogueViewName(warehouse);
    name.erase(name.find_last_not_of(' ') + 1);
    if (auto stored = views.find(name); stored != views.end()) warehouse.storedView = stored->second;
    return warehouse;
}

int recountEachWarehouse(RecountContext& context, BalanceWriter& writer, const char* viewPrefix,
                         void (*pass)(RecountContext&, BalanceWriter&, const WarehousePass&), const char* passName) {
    db::ResultSet list;
    std::map<std::string, StoredView> views;
    context.db.connection().readOnly([&](const db::SqlConnection::QueryFn& query) {
        list = query(kWarehouseList, {});
        try {
            views = readStoredViews(query, db::utf8FromBig5(viewPrefix));
        } catch (const db::DbError&) {
            // Views that cannot be told current are made again; the list stands.
            views.clear();
        }
    });
    const size_t idColumn = list.column("STOCK_ID");
    const size_t nameColumn = list.column("STOCK_NAME");
    context.progress.setGaugeMax(Gauge::Warehouse, static_cast<int>(list.rowCount()));
    if (list.rowCount() == 0) return 0;
    context.progress.setGaugeValue(Gauge::Warehouse, 0);
    int toRecount = 0;
    for (size_t row = 0; row < list.rowCount(); ++row) toRecount += isRecounted(list.at(row, idColumn).value_or(""));
    context.progress.recountingWarehouses(toRecount);
    int recounted = 0;
    for (size_t row = 0; row < list.rowCount(); ++row) {
        const std::string stockId = list.at(row, idColumn).value_or("");
        const WarehousePass warehouse = warehousePass(stockId, viewPrefix, views);
        if (!isRecounted(stockId)) context.progress.passingOverWarehouse();
        context.progress.showWarehouse(stockId + ":" + list.at(row, nameColumn).value_or(""));
        context.progress.advanceGauge(Gauge::Warehouse);
        if (isRecounted(stockId)) {
            ++recounted;
            at(std::string(passName) + ", warehouse '" + db::utf8FromBig5(stockId) + "'",
               [&] { pass(context, writer, warehouse); });
        }
        context.progress.pause(std::chrono::milliseconds(500));
    }
    return recounted;
}

} // namespace vornel::recount
