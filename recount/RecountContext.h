#pragma once

#include "db/Database.h"
#include "recount/RunState.h"
#include "recount/WindowOps.h"

namespace vornel::recount {

class JournalWriter;

// Everything a run or pass works on: the data-access objects, the run-wide state, the
// command line and the window.
struct RecountContext {
    db::Database& db;
    RunState& state;
    const CommandLine& commandLine;
    WindowOps& window;
    // Where the run records each value it changes; none outside a run that journals.
    JournalWriter* journal = nullptr;

    bool singleProductMode() const { return isSingleProductMode(commandLine); }
};

} // namespace vornel::recount
