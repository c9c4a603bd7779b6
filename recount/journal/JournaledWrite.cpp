/*
 * Runs balance updates and, when given a journal, records the old and new value of what they
 * change. The changes are collected inside the transaction and written ahead to the journal; the
 * group gets its mark after the commit, so a run that dies in between leaves it unmarked.
 * Single-row writes take their changes from RETURNING, while journaledWrite locks, updates and
 * reads back any number of rows. The counts returned are of changed values, not rows, and are 0
 * without a journal.
 */
#include "recount/journal/JournaledWrite.h"

#include "recount/journal/Journal.h"
#include "recount/sql/Statements.h"

#include "db/DbError.h"

#include <map>

namespace vornel::recount {
namespace {

// The values a single-row write with sql::returningChanges changed; none when no row
// matched.
std::vector<JournalEntry> returnedChanges(const db::ResultSet& row, const BalanceUpdate& update,
                                          const std::string& time) {
    std::vector<JournalEntry> changed;
    // A null first key also means that no row matched.
    if (row.rowCount() == 0 || !row.at(0, 0)) return changed;
    const bool perWarehouse = update.table.perWarehouse();
    const size_t first = update.table.key.size();
    size_t c = 0;
    for (const char* column : update.columns) {
        // The key columns come first, then an old and a new value for each updated column: with
        // two key columns, the first column's pair is at 2 and 3, the second's at 4 and 5.
        const db::Value& old = row.at(0, first + 2 * c);
        const db::Value& now = row.at(0, first + 2 * c + 1);
        ++c;
        if (old == now) continue;
        changed.push_back({update.table.name, *row.at(0, 0), perWarehouse ? row.at(0, 1).value_or("") : "",
                           column, old, now, time});
    }
    return changed;
}

// Chooses the transaction call in rowWrites: Attempts takes retriedTransaction, after which
// journaledRowWrites can still split the group; UntilBudget takes patientTransaction.
enum class Patience { Attempts, UntilBudget };

// Single-row writes in one short transaction, run again as a whole on a conflict; with a
// journal, the values they change are written ahead of the commit, from RETURNING.
size_t rowWrites(db::Database& db, JournalWriter* journal, const std::vector<RowWrite>& writes,
                 Patience patience) {
    size_t changed = 0;
    std::uint64_t group = 0;
    auto work = [&](const db::SqlConnection::QueryFn& query) {
        // Local to one attempt, so a rerun starts empty; changed and group are overwritten below
        // and end up describing the attempt that committed.
        std::vector<JournalEntry> rows;
        const std::string time = journal ? journalTimeNow() : std::string();
        for (const RowWrite& write : writes) {
            const BalanceUpdate& update = *write.update;
            const std::string text = sql::updateText(update);
            if (!journal) {
                query(text, write.values.all());
                continue;
            }
            db::ResultSet row = query(text + sql::returningChanges(update), write.values.all());
            for (JournalEntry& entry : returnedChanges(row, update, time)) rows.push_back(std::move(entry));
        }
        changed = rows.size();
        // On disk before the commit.
        if (journal) group = journal->writeAhead(rows);
    };
    if (patience == Patience::UntilBudget) db.connection().patientTransaction(work);
    else db.connection().retriedTransaction(work);
    // Reached only when the transaction did not throw. Groups written ahead by attempts that
    // failed get no mark.
    if (journal) journal->committed(group);
    return changed;
}

// Keys bound to one read-back statement: 150 keys are read as 64, 64 and 22.
constexpr size_t kKeysPerRead = 64;

} // namespace

// For updates that may match many rows: reads and locks them, updates them, reads them back by key
// and journals the differences, all in one transaction. Without a journal the update runs alone.
size_t journaledWrite(db::Database& db, JournalWriter* journal, const BalanceUpdate& update,
                      const UpdateValues& values) {
    const std::string text = sql::updateText(update);
    if (!journal) {
        db.connection().execute(text, values.all());
        return 0;
    }
    const bool perWarehouse = update.table.perWarehouse();
    // The locking read gives the row's key, the table's key columns and then the updated columns,
    // so with two key columns the old values start at 3.
    const size_t keyColumns = 1 + update.table.key.size();
    const std::string lockRows = sql::lockRowsOf(update);

    std::vector<JournalEntry> changed;
    std::uint64_t group = 0;
    db.connection().patientTransaction([&](const db::SqlConnection::QueryFn& query) {
        // The transaction may run again after a conflict, and entries of the failed attempt must
        // not be journaled twice.
        changed.clear();
        db::ResultSet before = query(lockRows, values.where);
        query(text, values.all());
        // Finds a row's old values by its key, so the two reads need not return the rows in the
        // same order.
        std::map<std::string, size_t> rowOf;
        for (size_t r = 0; r < before.rowCount(); ++r)
            if (before.at(r, 0)) rowOf.emplace(*before.at(r, 0), r);
        std::vector<std::string> keys;
        for (const auto& entry : rowOf) keys.push_back(entry.first);
        const std::string time = journalTimeNow();
        for (size_t start = 0; start < keys.size(); start += kKeysPerRead) {
            size_t n = std::min(kKeysPerRead, keys.size() - start);
            db::Params keyParams(keys.begin() + static_cast<long>(start),
                                 keys.begin() + static_cast<long>(start + n));
            db::ResultSet after = query(sql::readBackRows(update, n), keyParams);
            for (size_t a = 0; a < after.rowCount(); ++a) {
                auto found = rowOf.find(after.at(a, 0).value_or(""));
                if (found == rowOf.end()) continue;
                size_t b = found->second;
                size_t c = 0;
                for (const char* column : update.columns) {
                    ++c;
                    // c is already one ahead here. Read-back rows have only the key before the
                    // values, so the first column's new value is at 1 and its old one at
                    // keyColumns.
                    const db::Value& old = before.at(b, keyColumns + c - 1);
                    const db::Value& now = after.at(a, c);
                    if (old == now) continue;
                    changed.push_back({update.table.name, before.at(b, 1).value_or(""),
                                       perWarehouse ? before.at(b, 2).value_or("") : "", column,
                                       old, now, time});
                }
            }
        }
        // On disk before the commit.
        group = journal->writeAhead(changed);
    });
    journal->committed(group);
    return changed.size();
}

// Tries the update as a single-row write first, so callers need not know beforehand whether it
// matches more than one row.
size_t journaledRowWrite(db::Database& db, JournalWriter* journal, const BalanceUpdate& update,
                         const UpdateValues& values) {
    if (!journal) {
        db.connection().execute(sql::updateText(update), values.all());
        return 0;
    }
    try {
        return rowWrites(db, journal, {{&update, values}}, Patience::UntilBudget);
    } catch (const db::DbError& e) {
        // More than one row: nothing was written; read and lock them all instead.
        if (!e.isMultipleRows()) throw;
        return journaledWrite(db, journal, update, values);
    }
}

// Tries all the writes in one transaction, then one transaction for each if conflicts persist.
// Every write must match at most one row, as the multiple-rows error is passed on from here.
size_t journaledRowWrites(db::Database& db, JournalWriter* journal, const std::vector<RowWrite>& writes) {
    try {
        return rowWrites(db, journal, writes, Patience::Attempts);
    } catch (const db::DbError& e) {
        // A single write cannot be split further, and a cancelled run must not start over.
        if (!e.isConcurrencyConflict() || writes.size() < 2 || db.connection().cancelled()) throw;
    }
    // Tills keep touching rows of the group: each row alone, for as long as the budget
    // lasts, so a till never waits for more than one row.
    size_t changed = 0;
    // Each call commits on its own: if a later one throws, the earlier rows stay written and
    // journaled.
    for (const RowWrite& write : writes) changed += rowWrites(db, journal, {write}, Patience::UntilBudget);
    return changed;
}

// Splits the rows into groups of perTransaction, which must be above 0 for the loop to advance.
// 250 rows at 100 each make groups of 100, 100 and 50, and groups already committed stay so when a
// later one throws.
size_t journaledKeyedWrites(db::Database& db, JournalWriter* journal, const BalanceUpdate& update,
                            const std::vector<UpdateValues>& rows, size_t perTransaction) {
    size_t changed = 0;
    for (size_t start = 0; start < rows.size(); start += perTransaction) {
        std::vector<RowWrite> group;
        for (size_t r = start; r < std::min(rows.size(), start + perTransaction); ++r)
            group.push_back({&update, rows[r]});
        changed += journaledRowWrites(db, journal, group);
    }
    return changed;
}

} // namespace vornel::recount
