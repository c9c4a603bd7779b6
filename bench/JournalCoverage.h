#pragma once

#include "bench/JournalFile.h"
#include "bench/StoreState.h"

#include <cstddef>
#include <vector>

namespace vornel::bench {

// How much of what a run changed its journal holds.
struct JournalCoverage {
    std::size_t changed = 0;   // values that differ from the state before the run
    std::size_t journaled = 0; // of them, with a journal row for their column
    std::vector<ValueChange> missing; // the others
    // Journaled, but the journal's first value before is not what the value was: an undo
    // would find it, yet not put back what was there.
    std::size_t otherBefore = 0;
    std::size_t scrapGone = 0;      // scrap lines deleted
    std::size_t scrapJournaled = 0; // journal rows of VOID_SUB, up to the lines deleted
};

// Matches each changed value with the journal rows of its table, product, warehouse and
// column (numbers compared by value); scrap lines gone count as journaled as far as the
// journal has rows for VOID_SUB.
JournalCoverage journalCoverage(const StateDifference& difference, const JournalRows& journal);

} // namespace vornel::bench
