#pragma once

#include "db/Database.h"
#include "recount/Journal.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vornel::recount {

// A journal value the undo left alone: the column no longer holds what the run wrote.
struct UndoSkip {
    JournalEntry entry;
    db::Value now; // what the column holds (nullopt also when the row is gone)
    bool rowGone = false;
};

struct UndoReport {
    std::vector<JournalEntry> restored; // restored, or with `checkOnly` restorable
    std::vector<UndoSkip> skipped;
    std::optional<std::filesystem::path> journal; // the undo's own journal
};

// Puts back the values of `journal`, newest first, each in one compare-and-set
// statement: its "before" value where the column still holds the value written, so that
// a posting in between is never overwritten. The undo records what it changes in a
// journal of its own under `settings`. With `checkOnly` nothing is written: one snapshot
// tells what would be restored and what skipped.
UndoReport undoJournal(db::Database& db, const Journal& journal, const std::filesystem::path& file,
                       const JournalSettings& settings, bool checkOnly);

} // namespace vornel::recount
