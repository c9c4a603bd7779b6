/*
 * Reports a walk through the warehouses to the progress; the caller runs the statements and calls
 * enter before those of each warehouse.
 */
#include "recount/WarehouseWalk.h"

#include "recount/sql/Warehouses.h"

#include <algorithm>

namespace vornel::recount {

WarehouseWalk::WarehouseWalk(RunProgress& progress, db::SqlConnection& connection,
                             const std::vector<std::string>& ids)
    : progress_(progress), connection_(connection) {
    progress_.setGaugeMax(Gauge::Warehouse, static_cast<int>(ids.size()));
    // The maximum is set even for an empty list, but no recounted number is reported.
    if (ids.empty()) return;
    progress_.setGaugeValue(Gauge::Warehouse, 0);
    progress_.recountingWarehouses(static_cast<int>(std::count_if(ids.begin(), ids.end(), [](const std::string& id) {
        return isRecounted(id);
    })));
}

void WarehouseWalk::enter(const std::string& id, std::string_view idAndName) {
    // Cancelling doesn't return early: the warehouse is still shown, and the caller's next
    // statement fails.
    if (progress_.stopRequested()) connection_.cancel();
    if (!isRecounted(id)) progress_.passingOverWarehouse();
    progress_.showWarehouse(idAndName);
    progress_.advanceGauge(Gauge::Warehouse);
}

} // namespace vornel::recount
