/*
 * Runs the start-up probe and the two corrections directly on a RecountContext. Each correction
 * sets the cut-off date, recounts warehouse by warehouse and then rolls up, for the target product
 * or for all; a single-product run ends by asking the window to close.
 */
#include "recount/CorrectionRuns.h"

#include "recount/RecountPass.h"
#include "recount/RollUps.h"
#include "recount/Statements.h"
#include "recount/Texts.h"
#include "recount/WarehouseLoop.h"

namespace vornel::recount {

int probeSplitReturnFlag(db::SqlQuery& query) {
    query.close();
    query.clear();
    query.add(sql::kSplitReturnProbe);
    query.open();
    return query.isEmpty() ? 0 : 1;
}

void runLentCorrection(RecountContext& context) {
    context.state.cutOffDate = sql::kCutOffDate;
    recountEachWarehouse(context, sql::kLentViewPrefix, RecountLent);
    context.window.logLine(texts::pleaseWait());
    if (context.singleProductMode()) {
        rollUpLentOneProduct(context);
        context.window.requestClose();
    } else {
        rollUpLentAllProducts(context);
    }
}

void runOnHandCorrection(RecountContext& context) {
    context.db.SQLQuery1.run({sql::kDeleteProductlessScrap});
    // The lent correction is not called directly: it depends on what the window does on this
    // click.
    context.window.clickSpeedButton1();
    context.state.cutOffDate = sql::kCutOffDate;
    recountEachWarehouse(context, sql::kOnHandViewPrefix, RecountOnHand);
    context.window.logLine(texts::pleaseWait());
    if (context.singleProductMode()) {
        rollUpOnHandOneProduct(context);
        context.window.requestClose();
    } else {
        rollUpOnHandAllProducts(context);
    }
}

} // namespace vornel::recount
