#include "recount/CorrectionRuns.h"

namespace vornel::recount {

int probeSplitReturnFlag(db::SqlQuery& query) {
    query.close();
    query.clear();
    query.add("SELECT FIRST 1 ASTOCK_ID,BSTOCK_ID,ASTOCK_QTY,BSTOCK_QTY FROM SALBK_SUB WHERE "
              "ASTOCK_QTY <> 0 OR BSTOCK_QTY <> 0");
    query.open();
    return query.isEmpty() ? 0 : 1;
}

void runLentCorrection(RecountContext&) {}

void runOnHandCorrection(RecountContext&) {}

} // namespace vornel::recount
