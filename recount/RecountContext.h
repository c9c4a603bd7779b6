#pragma once

#include "db/Database.h"
#include "recount/RunState.h"
#include "recount/WindowOps.h"

namespace vornel::recount {

class JournalWriter;

// How balances and totals are written.
enum class WriteStrategy {
    // Only rows whose stored value differs get a statement; each roll-up total is one
    // statement, written where it changes.
    ChangedOnly,
    // Every result row gets its statement; totals are zeroed, then added warehouse by
    // warehouse. Kept as the benchmark's baseline.
    EveryRow,
};

// Everything a run or pass works on: the data-access objects, the run-wide state, the
// command line and the window.
struct RecountContext {
    db::Database& db;
    RunState& state;
    const CommandLine& commandLine;
    WindowOps& window;
    WriteStrategy strategy = WriteStrategy::ChangedOnly;
    // Where the run records each value it changes; none outside a run that journals.
    JournalWriter* journal = nullptr;

    bool singleProductMode() const { return isSingleProductMode(commandLine); }
};

} // namespace vornel::recount
