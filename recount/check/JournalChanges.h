#pragma once

#include "recount/check/DriftCheck.h"
#include "recount/journal/Journal.h"

#include <cstddef>

namespace vornel::recount {

// What a run's journal says it changed, in the check's terms: each stored value once, as
// it was before the run's first write to it (stored) and after its last (recomputed),
// ordered as the check orders its drift. Rows the run deleted whole are counted apart.
struct JournalChanges {
    DriftReport values; // the rows-compared counts stay 0: a run compares nothing
    std::size_t rowsDeleted = 0;
};

JournalChanges changesOfJournal(const Journal& journal);

} // namespace vornel::recount
