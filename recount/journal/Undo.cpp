/*
 * Takes a journaled run back by walking its rows from newest to oldest and restoring each value
 * before where the written value still stands. undoJournal first compares the journal's database
 * with the one opened, then either simulates the walk read-only or writes, keeping a journal of
 * the undo itself. Whole-row entries go to WholeRowUndo; single values go through an update whose
 * WHERE part also demands the written value. Both modes end in the same report step, which counts
 * each outcome and hands it to the caller.
 */
#include "recount/journal/Undo.h"

#include "db/DatabaseIdentity.h"
#include "db/TextCodec.h"
#include "recount/CorrectionClaim.h"
#include "recount/FailurePlace.h"
#include "recount/journal/JournaledWrite.h"
#include "recount/journal/RunJournalHeader.h"
#include "recount/sql/Statements.h"
#include "recount/journal/WholeRowUndo.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace vornel::recount {
namespace {

// The table a journal row names and the value it restores there, as the table names them:
// the journal was read against the same tables, so each is there.
const BalanceTable& tableOf(const JournalEntry& e) {
    // Reached only for single-value entries; whole-row entries branch off before their table or
    // column would be looked up here.
    const BalanceTable* table = balanceTable(e.table);
    if (!table) throw JournalError("it names a table no run writes: " + e.table);
    return *table;
}
const char* valueOf(const JournalEntry& e) {
    const char* value = tableOf(e).value(e.column);
    if (!value) throw JournalError("it names a value no run writes: " + e.table + "." + e.column);
    return value;
}

// The order must match the parameters of the statements these go to: product first, then the
// warehouse, only where the table is kept per warehouse.
db::Params rowParams(const JournalEntry& e) {
    db::Params params{e.product};
    if (tableOf(e).perWarehouse()) params.push_back(e.warehouse);
    return params;
}

// The zero bytes keep neighbouring parts apart: product "A" in warehouse "BC" must not give the
// same key as product "AB" in warehouse "C".
std::string cellOf(const JournalEntry& e) {
    return e.table + '\0' + e.product + '\0' + e.warehouse + '\0' + e.column;
}

// Names the journal row in an error raised while it is being undone. Ids are held in Big5 and
// turned into UTF-8 for the message; a whole-row entry is named without a product.
std::string placeOf(const std::filesystem::path& file, const JournalRow& row) {
    const JournalEntry& e = row.entry;
    std::string place = file.filename().string() + " line " + std::to_string(row.line) + " (" + e.table;
    if (e.column != journal_format::kWholeRow) place += ", product '" + db::utf8FromBig5(e.product) + "'";
    if (e.ofWarehouse() || !e.warehouse.empty()) place += ", warehouse '" + db::utf8FromBig5(e.warehouse) + "'";
    return place + ", " + e.column + ")";
}

// Cells a journal names more than once, told apart with a fixed share of false alarms in
// memory that does not grow past a few megabytes: a check keeps what it would have
// restored only for those.
class RepeatedCells {
public:
    // Sixteen bits per journal row, so 1000 rows get 16000 bits. The floor keeps the modulo in
    // slot() from dividing by zero for an empty journal; the ceiling of 2^25 bits is 4 MiB for
    // each of the two filters.
    explicit RepeatedCells(size_t rows)
        : bits_(std::clamp<size_t>(rows * 16, 1024, size_t(1) << 25)), seen_(bits_), repeated_(bits_) {}

    // The first meeting marks the cell as seen, a later one as repeated. A false alarm only makes
    // the check remember a cell it could have read afresh; a real repeat is never missed.
    void add(const std::string& cell) {
        if (has(seen_, cell)) set(repeated_, cell);
        else set(seen_, cell);
    }
    bool repeated(const std::string& cell) const { return has(repeated_, cell); }

private:
    // Derives three positions from one hash by stepping from it. The "| 1" keeps the step from
    // being 0, which would test the same bit three times.
    size_t slot(const std::string& cell, size_t k) const {
        const size_t h = std::hash<std::string>{}(cell);
        return (h + k * ((h >> 17) | 1)) % bits_;
    }
    void set(std::vector<bool>& bits, const std::string& cell) {
        for (size_t k = 0; k < 3; ++k) bits[slot(cell, k)] = true;
    }
    // One clear bit proves that the cell was not added; three set bits may also come from other
    // cells.
    bool has(const std::vector<bool>& bits, const std::string& cell) const {
        for (size_t k = 0; k < 3; ++k)
            if (!bits[slot(cell, k)]) return false;
        return true;
    }

    // Declared ahead of the vectors: members are initialised in declaration order, and both are
    // sized from it.
    size_t bits_;
    std::vector<bool> seen_, repeated_;
};

// Must run before the first row is handled, so that a refusal leaves nothing half undone. A check
// is refused as well; with forceDatabase the mismatch becomes a warning in the summary.
void refuseAnotherDatabase(db::SqlConnection& connection, const JournalReader& journal,
                           const UndoOptions& options, UndoSummary& summary) {
    const JournalHeader& h = journal.header();
    const std::string database = connection.params().get("Database").value_or("");
    const std::string here = db::identifyDatabase(connection);
    // Journals from before identities were kept can only be told by the name.
    const bool same = h.databaseIdentity.empty() ? h.database == database : h.databaseIdentity == here;
    if (same) return;
    std::string made = h.database + (h.databaseIdentity.empty() ? "" : ", " + h.databaseIdentity);
    std::string given = database + ", " + here;
    std::string text = "the journal was made on another database (" + made + ") than the definition opens (" +
                       given + ")";
    if (!options.forceDatabase)
        throw RecountError(text + "; nothing was written. --force-database undoes it there all the same");
    summary.databaseWarning = text + "; undone there all the same (--force-database)";
}

} // namespace

UndoSummary undoJournal(db::Database& db, const JournalReader& journal, const JournalSettings& settings,
                        const UndoOptions& options, const std::function<void(const UndoOutcome&)>& tell) {
    UndoSummary summary;
    db::SqlConnection& connection = db.connection();
    connection.open();
    refuseAnotherDatabase(connection, journal, options, summary);

    const std::filesystem::path& file = journal.file();
    std::optional<WholeRowUndo> wholeRows;
    // Built at the first whole-row entry, so that a journal without any costs no catalogue
    // queries, and then kept, because it counts the rows it has met.
    auto restoreWholeRow = [&](const JournalRow& row, JournalWriter* into) {
        if (!wholeRows) wholeRows.emplace(db, row.entry.table);
        return wholeRows->undo(row.entry, into);
    };
    auto report = [&](const JournalRow& row, bool restored, db::Value now, bool gone) {
        const JournalEntry& e = row.entry;
        // Sorts an entry that was not restored. If the run changed 5 to 8, a cell now at 5 counts
        // as already before and one at 6 as skipped. A deleted row that need not come back counts
        // as already before; an inserted row that is no longer found counts as skipped.
        const bool already = !restored && (e.column == journal_format::kWholeRow ? e.before.has_value()
                                                                                  : !gone && now == e.before);
        restored ? ++summary.restored : already ? ++summary.alreadyBefore : ++summary.skipped;
        tell(UndoOutcome{row, restored, already, std::move(now), gone});
    };
    // Returns a list because several rows may share the product and warehouse; an empty list means
    // that the row is gone.
    auto currentValues = [&](const JournalEntry& e, const db::SqlConnection::QueryFn& query) {
        db::ResultSet rows = query(sql::currentValue(tableOf(e), valueOf(e)), rowParams(e));
        std::vector<db::Value> values;
        for (size_t r = 0; r < rows.rowCount(); ++r) values.push_back(rows.at(r, 0));
        return values;
    };

    if (options.checkOnly) {
        // The first pass only finds the cells that need remembering. A check writes nothing, so a
        // cell changed twice would otherwise be read at its newest value both times, and its older
        // entry would wrongly be told as skipped.
        RepeatedCells repeated(journal.rows());
        journal.forEach([&](const JournalRow& row) { repeated.add(cellOf(row.entry)); });
        // What each repeated cell's rows would hold as the undo goes, newest value first.
        std::map<std::string, std::vector<db::Value>> now;
        connection.readOnly([&](const db::SqlConnection::QueryFn& query) {
            journal.forEachNewestFirst([&](const JournalRow& row) {
                at(placeOf(file, row), [&] {
                    const JournalEntry& e = row.entry;
                    if (e.column == journal_format::kWholeRow) {
                        report(row, restoreWholeRow(row, nullptr), std::nullopt, false);
                        return;
                    }
                    const std::string cell = cellOf(e);
                    std::vector<db::Value> once;
                    std::vector<db::Value>* values = &once;
                    if (repeated.repeated(cell)) {
                        auto [it, first] = now.try_emplace(cell);
                        // Read from the database at the first meeting only; later entries of the
                        // cell work on the values this check has already moved back.
                        if (first) it->second = currentValues(e, query);
                        values = &it->second;
                    } else {
                        once = currentValues(e, query);
                    }
                    // Both were read from the column, in its own form; one row per journal row.
                    for (db::Value& v : *values)
                        if (v == e.written) {
                            // For a repeated cell this updates the remembered list, so the next
                            // older entry finds its own written value there. For the others the
                            // list is dropped after this entry.
                            v = e.before;
                            report(row, true, std::nullopt, false);
                            return;
                        }
                    // The row that still holds the value before, if one does.
                    auto before = std::find(values->begin(), values->end(), e.before);
                    // A row that holds the value before is preferred, so that report counts the
                    // entry as already before; failing that, the first row's value is shown.
                    report(row, false, values->empty() ? db::Value() : before != values->end() ? *before : values->front(),
                           values->empty());
                });
            });
        });
        // A check ends here, before a claim is taken or a journal is begun.
        return summary;
    }

    // Taken ahead of the journal, so that none is begun if this throws, and held until the
    // function returns.
    CorrectionClaim claim(connection, "undo");
    JournalWriter undoJournal(settings, runJournalHeader(connection, "undo of " + file.filename().string(),
                                                         journal.header().product));
    summary.journal = undoJournal.file();

    // Newest first matters when a cell changed twice. With 5 to 8 and then 8 to 6, the cell holds
    // 6: the newer entry turns it into 8, which the older one needs to find before it can restore
    // 5.
    journal.forEachNewestFirst([&](const JournalRow& row) {
        at(placeOf(file, row), [&] {
            const JournalEntry& e = row.entry;
            if (e.column == journal_format::kWholeRow) {
                report(row, restoreWholeRow(row, &undoJournal), std::nullopt, false);
                return;
            }
            UpdateValues values{{e.before}, rowParams(e)};
            // Goes last among the WHERE values. If the cell has changed since the run, the update
            // matches no row and the later change is kept.
            values.where.push_back(e.written);
            // The count can be trusted as an answer only because a journal is passed; without one
            // it would be 0 even after a change.
            if (journaledRowWrite(db, &undoJournal, sql::restoreValue(tableOf(e), valueOf(e)), values) > 0) {
                report(row, true, std::nullopt, false);
                return;
            }
            // Nothing matched, so the cell is read again, only to tell the caller why. As in the
            // check, a row with the value before is preferred over the first one.
            db::ResultSet rows = connection.execute(sql::currentValue(tableOf(e), valueOf(e)), rowParams(e));
            db::Value now = rows.rowCount() ? rows.at(0, 0) : db::Value();
            for (size_t r = 0; r < rows.rowCount(); ++r)
                if (rows.at(r, 0) == e.before) now = e.before;
            report(row, false, now, rows.rowCount() == 0);
        });
    });
    // Reached only when no entry threw.
    undoJournal.complete();
    return summary;
}

} // namespace vornel::recount
