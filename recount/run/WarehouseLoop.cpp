/*
 * Reads the warehouse list and the views stored under a pass's prefix in one snapshot, then runs
 * the pass on one warehouse after another in list order. Each warehouse is paired by name with its
 * stored view, if there is one, before the pass gets it. The list and the view map are read once,
 * so later changes in the database do not reach the loop.
 */
#include "recount/run/WarehouseLoop.h"

#include "db/DbError.h"
#include "recount/FailurePlace.h"
#include "recount/run/RecountView.h"
#include "recount/WarehouseWalk.h"
#include "db/ReadSnapshot.h"
#include "recount/sql/Warehouses.h"

#include "db/TextCodec.h"

#include <vector>

namespace vornel::recount {

db::ResultSet readWarehouseList(RecountContext& context) {
    return context.db.connection().execute(kWarehouseList);
}

WarehousePass warehousePass(const std::string& stockId, const char* viewPrefix,
                            const std::map<std::string, StoredView>& views) {
    WarehousePass warehouse{stockId, viewPrefix + stockId, db::utf8FromBig5(viewPrefix + stockId), std::nullopt};
    // The catalogue keeps names without their trailing blanks.
    std::string name = warehouse.catalogueName;
    // For a name of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole name is erased. Only this lookup key is trimmed; catalogueName keeps its blanks.
    name.erase(name.find_last_not_of(' ') + 1);
    if (auto stored = views.find(name); stored != views.end()) warehouse.storedView = stored->second;
    return warehouse;
}

int recountEachWarehouse(RecountContext& context, BalanceWriter& writer, const char* viewPrefix,
                         void (*pass)(RecountContext&, BalanceWriter&, const WarehousePass&), const char* passName) {
    db::ResultSet list;
    std::map<std::string, StoredView> views;
    {
        db::ReadSnapshot snapshot(context.db.connection());
        list = snapshot.query(kWarehouseList);
        try {
            views = readStoredViews(snapshot.queryFunction(), db::utf8FromBig5(viewPrefix));
        } catch (const db::DbError&) {
            // Views that cannot be told current are made again; the list stands.
            views.clear();
        }
        snapshot.end();
    }
    const size_t idColumn = list.column("STOCK_ID");
    const size_t nameColumn = list.column("STOCK_NAME");
    std::vector<std::string> ids;
    // A null id becomes empty text. ids keeps the row order of the list, so ids[row] and
    // list.at(row, ...) below speak of the same warehouse.
    for (size_t row = 0; row < list.rowCount(); ++row) ids.push_back(list.at(row, idColumn).value_or(""));
    WarehouseWalk walk(context.progress, context.db.connection(), ids);
    int recounted = 0;
    for (size_t row = 0; row < list.rowCount(); ++row) {
        const std::string& stockId = ids[row];
        const WarehousePass warehouse = warehousePass(stockId, viewPrefix, views);
        // Entered before the check below, so that a warehouse passed over is walked too.
        walk.enter(stockId, stockId + ":" + list.at(row, nameColumn).value_or(""));
        if (!isRecounted(stockId)) continue;
        // Counted before the pass runs: the result is the number of passes started.
        ++recounted;
        try {
            pass(context, writer, warehouse);
        } catch (...) {
            rethrowAt(std::string(passName) + ", warehouse '" + db::utf8FromBig5(stockId) + "'");
        }
    }
    return recounted;
}

} // namespace vornel::recount
