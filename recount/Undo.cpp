/*
 * Takes back a journal's changes, walking its entries from last to first so that several changes
 * of one cell unwind in turn. undoJournal first refuses unknown table and column names, then
 * either hands over to checkUndo, which plays the undo through in memory, or updates the database
 * while recording its own journal. Both ways sort the entries into restored and skipped by the
 * same test: does the cell still hold the value written?
 */
#include "recount/Undo.h"

#include "recount/JournaledWrite.h"
#include "recount/RecountError.h"

#include <map>
#include <set>
#include <tuple>

namespace vornel::recount {
namespace {

// A journal is a file anyone may edit: only the tables and columns a run writes are
// accepted, as the names of the statement.
const std::set<std::string> kColumns{"NOW_QTY", "LEND_QTY", "BEFORE_QTY", "STD_COST"};

// Table and column names can't be bound as parameters and go into the SQL text as they are, so
// this must run before a statement is built. STD_COST is accepted for PRODUCT alone.
void refuseUnknownNames(const JournalEntry& e) {
    bool known = (e.table == "PRODUCT" && kColumns.count(e.column)) ||
                 (e.table == "STORE_QTY" && kColumns.count(e.column) && e.column != "STD_COST");
    if (!known)
        throw RecountError("the journal names a value no run writes: " + e.table + "." + e.column);
}

// The placeholders here and the values of rowParams must agree in number and order: product, then
// warehouse for STORE_QTY.
std::string rowCondition(const JournalEntry& e) {
    return e.table == "STORE_QTY" ? " WHERE PROD_ID = ? AND STOCK_ID = ?" : " WHERE PROD_ID = ?";
}

db::Params rowParams(const JournalEntry& e) {
    db::Params params{e.product};
    if (e.table == "STORE_QTY") params.push_back(e.warehouse);
    return params;
}

using Cell = std::tuple<std::string, std::string, std::string, std::string>;
Cell cellOf(const JournalEntry& e) { return {e.table, e.product, e.warehouse, e.column}; }

// Simulates the undo on values read once. With entries 5 to 7 and 7 to 9 and a column at 9, the
// newer entry turns 9 into 7, which lets the older one match and give 5.
UndoReport checkUndo(db::Database& db, const Journal& journal) {
    UndoReport report;
    // What each cell would hold as the undo goes, newest value first.
    std::map<Cell, std::vector<db::Value>> now;
    db.connection().readOnly([&](const db::SqlConnection::QueryFn& query) {
        for (const JournalEntry& e : journal.entries) {
            Cell cell = cellOf(e);
            // Later entries of the same cell work on the simulated value, so one read is enough.
            if (now.count(cell)) continue;
            db::ResultSet rows =
                query("SELECT " + e.column + " FROM " + e.table + rowCondition(e), rowParams(e));
            std::vector<db::Value> values;
            for (size_t r = 0; r < rows.rowCount(); ++r) values.push_back(rows.at(r, 0));
            now[cell] = values;
        }
    });
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
        // Holds one value per matching row, since a product and warehouse pair can have more than
        // one row.
        std::vector<db::Value>& values = now[cellOf(*it)];
        bool matched = false;
        for (db::Value& v : values) {
            // Both were read from the column, in its own form.
            if (v == it->written) {
                // One row per journal row: a pair's second row has a row of its own.
                v = it->before;
                matched = true;
                break;
            }
        }
        // An empty list means that the row is gone; otherwise the first simulated value is
        // reported, even if there are more.
        if (matched) report.restored.push_back(*it);
        else report.skipped.push_back({*it, values.empty() ? db::Value() : values.front(), values.empty()});
    }
    return report;
}

} // namespace

UndoReport undoJournal(db::Database& db, const Journal& journal, const std::filesystem::path& file,
                       const JournalSettings& settings, bool checkOnly) {
    // All names are checked before the first write, so a bad entry stops the undo with nothing
    // changed.
    for (const JournalEntry& e : journal.entries) refuseUnknownNames(e);
    if (checkOnly) return checkUndo(db, journal);

    db.connection().open();
    JournalHeader header;
    header.mode = "undo of " + file.filename().string();
    header.product = journal.header.product;
    header.database = db.connection().params().get("Database").value_or("");
    header.version = journal.header.version;
    JournalWriter undoJournal(settings, std::move(header));

    UndoReport report;
    report.journal = undoJournal.file();
    // A compare-and-set on a pair with two equal rows restores both: the journal's row of
    // the second is then done already.
    std::map<std::tuple<Cell, db::Value, db::Value>, size_t> alreadyRestored;
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
        const JournalEntry& e = *it;
        // Counts rows that an earlier update restored beyond its own entry. A map reference stays
        // valid through the iteration.
        size_t& done = alreadyRestored[{cellOf(e), e.before, e.written}];
        if (done > 0) {
            --done;
            report.restored.push_back(e);
            continue;
        }
        // Parameters follow the statement's placeholders: new value, row keys, then the value
        // expected in the column.
        db::Params params{e.before};
        for (db::Value& key : rowParams(e)) params.push_back(std::move(key));
        params.push_back(e.written);
        // IS NOT DISTINCT FROM also matches NULL with NULL, where a plain equals sign would find
        // no row.
        const std::string statement = "UPDATE " + e.table + " SET " + e.column + " = ?" +
                                      rowCondition(e) + " AND " + e.column +
                                      " IS NOT DISTINCT FROM ?";
        size_t changed = journaledWrite(db, &undoJournal, {statement}, params, e.table.c_str(),
                                        {e.column.c_str()});
        if (changed > 0) {
            // Two equal rows give changed = 2 and done = 1, so the next entry with the same cell
            // and values is reported as restored without a statement.
            done = changed - 1;
            report.restored.push_back(e);
            continue;
        }
        // Nothing matched, so the present value is read for the report; a NULL and a missing row
        // differ only in the last flag.
        db::ResultSet rows = db.connection().execute(
            "SELECT " + e.column + " FROM " + e.table + rowCondition(e), rowParams(e), 1);
        report.skipped.push_back({e, rows.rowCount() ? rows.at(0, 0) : db::Value(), rows.rowCount() == 0});
    }
    // Reached only when no statement threw.
    undoJournal.complete();
    return report;
}

} // namespace vornel::recount
