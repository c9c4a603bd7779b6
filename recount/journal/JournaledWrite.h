#pragma once

#include "recount/run/RecountContext.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vornel::recount {

// Runs one write statement on `table` (STORE_QTY or PRODUCT) that changes `columns`, and
// records each value it changed in the run's journal. The rows its WHERE picks are read
// and locked, the statement runs, and the same rows are read again, in one short
// transaction that runs again on a conflict (for as long as the connection's patience
// lasts): a value before is what the row held when it was written, and a till waits no
// longer than for the statement alone. The values reach the journal before the
// transaction commits. Without a journal the statement runs on its own. Returns how many
// values it changed (0 without a journal).
size_t journaledWrite(db::Database& db, JournalWriter* journal, const db::Lines& statement,
                      const db::Params& params, const char* table,
                      std::initializer_list<const char*> columns);

// A write that changes at most one row as a rule (`column`'s row keyed by `statement`'s
// WHERE): it runs as one statement with RETURNING, as short as without a journal, again on
// a conflict for as long as the connection's patience lasts. When it does meet more than
// one row, it runs as journaledWrite does.
size_t journaledRowWrite(db::Database& db, JournalWriter* journal, const std::string& statement,
                         const db::Params& params, const char* table,
                         std::initializer_list<const char*> columns);

// Writes on `table` that each change exactly one row, keyed by its primary key (the
// product master): run in groups of `perTransaction`, each group one short transaction
// that runs again as a whole on a conflict, so that a write costs no commit of its own
// and a till waits at most for one group. Values changed are journaled from RETURNING.
// Returns how many values changed (0 without a journal).
size_t journaledKeyedWrites(db::Database& db, JournalWriter* journal, const std::string& statement,
                            const std::vector<db::Params>& rows, const char* table,
                            std::initializer_list<const char*> columns, size_t perTransaction);

// Single-row writes (statement and its values) on `table`, run in one short transaction
// that runs again as a whole on a conflict; values changed are journaled from RETURNING
// ahead of the commit. When the group's retries are spent on conflicts, each row runs
// alone, for as long as the connection's patience lasts: a busy row delays the run, it
// does not fail it. A statement that meets more than one row fails the whole group.
size_t journaledRowWrites(db::Database& db, JournalWriter* journal,
                          const std::vector<std::pair<std::string, db::Params>>& writes,
                          const char* table, std::initializer_list<const char*> columns);

// The same for a write of a run, into the run's journal.
inline void journaledWrite(RecountContext& context, const db::Lines& statement,
                           const db::Params& params, const char* table,
                           std::initializer_list<const char*> columns) {
    journaledWrite(context.db, context.journal, statement, params, table, columns);
}
inline void journaledRowWrite(RecountContext& context, const std::string& statement,
                              const db::Params& params, const char* table,
                              std::initializer_list<const char*> columns) {
    journaledRowWrite(context.db, context.journal, statement, params, table, columns);
}

// The text after the statement's own WHERE (not one of a sub-query), empty when it has
// none; and how many parameters that text takes.
std::string outerCondition(const std::string& sql);
size_t parameterCount(const std::string& sql);

} // namespace vornel::recount
