#pragma once

#include "db/Database.h"
#include "recount/journal/Journal.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vornel::recount {

struct UndoOptions {
    bool checkOnly = false;     // write nothing: one snapshot tells what would be restored
    bool forceDatabase = false; // undo even where the journal was made on another database
};

// What became of one journal row.
struct UndoOutcome {
    const JournalRow& row;
    bool restored = false; // or, checking, would be
    // Left alone because the value before is there already (a write that never committed,
    // a deleted row that is back): nothing to restore, nothing lost.
    bool alreadyBefore = false;
    db::Value now;         // what the column holds when it was left alone
    bool rowGone = false;  // no such row when it was left alone
};

// What became of a kind of journal row, in counts.
struct UndoCounts {
    size_t restored = 0;
    size_t alreadyBefore = 0;
    size_t skipped = 0; // moved since the run (a value), or no such row (a row put back): left alone
};

struct UndoSummary {
    // The values of the journal: as many as its run changed, and as --journals counts them.
    UndoCounts values;
    // Its whole rows (scrap lines), counted apart: restored is put back (or, for the rows
    // an undo put back, deleted again), alreadyBefore a row with the same key there already.
    UndoCounts wholeRows;
    std::optional<std::filesystem::path> journal; // the undo's own journal
    // Set when the journal was made on another database and the undo went ahead anyway.
    std::string databaseWarning;
};

// Puts back the values of `journal`, newest first, each in one compare-and-set statement
// on one row: its "before" value where the column still holds the value written, so that
// a posting in between is never overwritten; rows the run deleted whole come back where
// no row with their key is there. Refuses, before anything is written, a journal made on
// another database than `db` (unless forced) and an undo while a correction runs. The
// undo records what it changes in a journal of its own under `settings`. `tell` hears of
// every row as it is done.
UndoSummary undoJournal(db::Database& db, const JournalReader& journal, const JournalSettings& settings,
                        const UndoOptions& options, const std::function<void(const UndoOutcome&)>& tell);

} // namespace vornel::recount
