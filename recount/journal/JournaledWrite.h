#pragma once

#include "db/Database.h"
#include "recount/sql/BalanceUpdate.h"

#include <vector>

namespace vornel::recount {

class JournalWriter;

// Runs one write on a balance table and records each value it changed in the run's
// journal. The rows its WHERE part picks are read and locked, the statement runs, and the
// same rows are read again, in one short transaction that runs again on a conflict (for as
// long as the connection's patience lasts): a value before is what the row held when it
// was written, and a till waits no longer than for the statement alone. The values reach
// the journal before the transaction commits. Without a journal the statement runs on its
// own. Returns how many values it changed (0 without a journal).
size_t journaledWrite(db::Database& db, JournalWriter* journal, const BalanceUpdate& update,
                      const UpdateValues& values);

// A write that changes at most one row as a rule (keyed by its WHERE part): it runs as one
// statement with RETURNING, as short as without a journal, again on a conflict for as long
// as the connection's patience lasts. When it does meet more than one row, it runs as
// journaledWrite does.
size_t journaledRowWrite(db::Database& db, JournalWriter* journal, const BalanceUpdate& update,
                         const UpdateValues& values);

// Writes that each change exactly one row, keyed by its primary key (the product master):
// run in groups of `perTransaction`, each group one short transaction that runs again as a
// whole on a conflict, so that a write costs no commit of its own and a till waits at most
// for one group. Values changed are journaled from RETURNING. Returns how many values
// changed (0 without a journal).
size_t journaledKeyedWrites(db::Database& db, JournalWriter* journal, const BalanceUpdate& update,
                            const std::vector<UpdateValues>& rows, size_t perTransaction);

// One single-row write of a group.
struct RowWrite {
    const BalanceUpdate* update;
    UpdateValues values;
};

// Single-row writes, run in one short transaction that runs again as a whole on a
// conflict; values changed are journaled from RETURNING ahead of the commit. When the
// group's retries are spent on conflicts, each row runs alone, for as long as the
// connection's patience lasts: a busy row delays the run, it does not fail it. A statement
// that meets more than one row fails the whole group.
size_t journaledRowWrites(db::Database& db, JournalWriter* journal, const std::vector<RowWrite>& writes);

} // namespace vornel::recount
