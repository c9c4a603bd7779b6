/*
 * Undoes journal entries that stand for an entire row: a deleted row is inserted again, an
 * inserted one is deleted. The constructor loads the table's columns and primary key, the
 * journal's text is checked against them, and a count of matching rows decides whether the entry
 * still applies. A check uses the same count, adjusted in memory by what it would have done so
 * far.
 */
#include "recount/journal/WholeRowUndo.h"

#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/UndoStatements.h"

#include <algorithm>

namespace vornel::recount {

WholeRowUndo::WholeRowUndo(db::Database& db, const std::string& table) : db_(db), table_(table) {
    db::ResultSet columns = db_.connection().execute(kTableColumns, {table_});
    for (size_t r = 0; r < columns.rowCount(); ++r) columns_.insert(columns.at(r, 0).value_or(""));
    db::ResultSet key = db_.connection().execute(kPrimaryKeyColumns, {table_});
    for (size_t r = 0; r < key.rowCount(); ++r) primaryKey_.push_back(key.at(r, 0).value_or(""));
}

// Names go into statement text, so only those found in the catalogue pass. A missing key column
// would leave keyOf with a condition that matches other rows too.
WholeRowUndo::Row WholeRowUndo::checked(const std::string& text) const {
    auto [names, values] = journal_format::wholeRowFromText(text);
    for (const std::string& name : names)
        if (!columns_.count(name)) throw JournalError(table_ + " has no column " + name);
    for (const std::string& name : primaryKey_)
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw JournalError("the row has no value of " + table_ + "'s key column " + name);
    return {names, values};
}

// The condition that finds rows with the same key, its parameters, and the key as text.
std::string WholeRowUndo::keyOf(const Row& row, bool wholeRow, std::string& condition,
                                db::Params& params) const {
    std::string key;
    std::vector<std::string> keyColumns;
    for (size_t i = 0; i < row.names.size(); ++i) {
        const bool part = wholeRow || primaryKey_.empty() ||
                          std::find(primaryKey_.begin(), primaryKey_.end(), row.names[i]) != primaryKey_.end();
        if (!part) continue;
        keyColumns.push_back(row.names[i]);
        params.push_back(row.values[i]);
        // A null adds the name without "=", so it does not share a key with an empty string.
        key += row.names[i] + (row.values[i] ? "=" + *row.values[i] : "") + '\0';
    }
    condition = sameValuesCondition(keyColumns);
    return key;
}

bool WholeRowUndo::undo(const JournalEntry& entry, JournalWriter* journal) {
    const bool putBack = entry.before.has_value();
    const Row row = checked(putBack ? *entry.before : *entry.written);
    std::string condition;
    db::Params params;
    const std::string key = keyOf(row, !putBack, condition, params);
    const std::string count = countRows(table_, condition);
    // Rows without a key: as many as the journal deleted come back, no more.
    const long wanted = !putBack ? 1 : primaryKey_.empty() ? ++seen_[key] : 1;
    auto applies = [&](long present) { return putBack ? present < wanted : present >= 1; };

    if (!journal) {
        db::ResultSet there = db_.connection().execute(count, params);
        // Adds the rows this check has already put back or taken out, which the database does not
        // show.
        long present = std::stol(there.at(0, 0).value_or("0")) + simulated_[key];
        if (!applies(present)) return false;
        simulated_[key] += putBack ? 1 : -1;
        return true;
    }

    bool done = false;
    std::uint64_t group = 0;
    db_.connection().patientTransaction([&](const db::SqlConnection::QueryFn& query) {
        // Reset inside the body, so that a result from an abandoned attempt does not survive when
        // it runs again.
        done = false;
        db::ResultSet there = query(count, params);
        if (!applies(std::stol(there.at(0, 0).value_or("0")))) return;
        if (putBack)
            query(insertRow(table_, row.names), row.values);
        else
            query(deleteOneRow(table_, condition), params);
        JournalEntry undone = entry;
        // Describes the undo as a change of its own, so that its journal can be undone in turn.
        std::swap(undone.before, undone.written);
        undone.time = journalTimeNow();
        group = journal->writeAhead({undone});
        done = true;
    });
    journal->committed(group);
    return done;
}

} // namespace vornel::recount
