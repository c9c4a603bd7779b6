#pragma once

#include "db/Database.h"
#include "recount/RunState.h"
#include "recount/WindowOps.h"

namespace vornel::recount {

// Everything a run or pass works on: the data-access objects, the run-wide state, the
// command line and the window.
struct RecountContext {
    db::Database& db;
    RunState& state;
    const CommandLine& commandLine;
    WindowOps& window;

    bool singleProductMode() const { return isSingleProductMode(commandLine); }
};

} // namespace vornel::recount
