/*
 * Reads a run's journal once, row by row, and sums it into counts of written values and deleted
 * rows.
 */
#include "recount/run/RunResult.h"

#include "recount/journal/Journal.h"
#include "recount/journal/JournalFormat.h"

namespace vornel::recount {

ChangeTally tallyJournal(const std::filesystem::path& journal) {
    ChangeTally tally;
    JournalReader(journal).forEach([&](const JournalRow& row) {
        // Whole-row entries stop here, so the counts in each map below add up to `values`.
        if (row.entry.column == journal_format::kWholeRow) {
            ++tally.rowsDeleted;
            return;
        }
        ++tally.values;
        ++tally.valuesByTable[row.entry.table];
        // An empty warehouse id keeps its own key, apart from rows of no warehouse.
        ++tally.valuesByWarehouse[row.entry.ofWarehouse() ? std::optional(row.entry.warehouse) : std::nullopt];
    });
    return tally;
}

} // namespace vornel::recount
