#pragma once

#include "db/Database.h"
#include "recount/run/PassCatalogue.h"
#include "recount/run/RunLog.h"
#include "recount/RunProgress.h"
#include "recount/RunScope.h"
#include "recount/run/WarehousePass.h"

namespace vornel::recount {

// Everything a run or pass works on: the data-access objects, what the run corrects,
// what the start-up probe found, and where it reports.
struct RecountContext {
    db::Database& db;
    RunScope scope;
    RunProgress& progress;
    RunLog& log;
    // Whether returns are split into their own document tables (the start-up probe).
    bool splitReturns = false;
    // Read once a run (CorrectionRun starts each run with an empty one).
    PassCatalogue catalogue;
};

} // namespace vornel::recount
