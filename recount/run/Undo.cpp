#include "recount/run/Undo.h"

#include "db/DatabaseIdentity.h"
#include "db/TextCodec.h"
#include "recount/CorrectionClaim.h"
#include "recount/FailurePlace.h"
#include "recount/RecountError.h"
#include "recount/run/BalanceWriter.h"
#include "recount/journal/RunJournalHeader.h"
#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/UndoStatements.h"
#include "recount/sql/WriteBlock.h"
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
    const BalanceTable* table = balanceTable(e.table);
    if (!table) throw JournalError("it names a table no run writes: " + e.table);
    return *table;
}
const char* valueOf(const JournalEntry& e) {
    const char* value = tableOf(e).value(e.column);
    if (!value) throw JournalError("it names a value no run writes: " + e.table + "." + e.column);
    return value;
}

db::Params rowParams(const JournalEntry& e) {
    db::Params params{e.product};
    if (tableOf(e).perWarehouse()) params.push_back(e.warehouse);
    return params;
}

std::string cellOf(const JournalEntry& e) {
    return e.table + '\0' + e.product + '\0' + e.warehouse + '\0' + e.column;
}

std::string placeOf(const std::filesystem::path& file, const JournalRow& row) {
    const JournalEntry& e = row.entry;
    std::string place = file.filename().string() + " line " + std::to_string(row.line) + " (" + e.table;
    if (!e.wholeRow()) place += ", product '" + db::utf8FromBig5(e.product) + "'";
    if (e.ofWarehouse() || !e.warehouse.empty()) place += ", warehouse '" + db::utf8FromBig5(e.warehouse) + "'";
    return place + ", " + e.column + ")";
}

// Cells a journal names more than once, told apart with a fixed share of false alarms in
// memory that does not grow past a few megabytes: a check keeps what it would have
// restored only for those.
class RepeatedCells {
public:
    explicit RepeatedCells(size_t rows)
        : bits_(std::clamp<size_t>(rows * 16, 1024, size_t(1) << 25)), seen_(bits_), repeated_(bits_) {}

    void add(const std::string& cell) {
        if (has(seen_, cell)) set(repeated_, cell);
        else set(seen_, cell);
    }
    bool repeated(const std::string& cell) const { return has(repeated_, cell); }

private:
    size_t slot(const std::string& cell, size_t k) const {
        const size_t h = std::hash<std::string>{}(cell);
        return (h + k * ((h >> 17) | 1)) % bits_;
    }
    void set(std::vector<bool>& bits, const std::string& cell) {
        for (size_t k = 0; k < 3; ++k) bits[slot(cell, k)] = true;
    }
    bool has(const std::vector<bool>& bits, const std::string& cell) const {
        for (size_t k = 0; k < 3; ++k)
            if (!bits[slot(cell, k)]) return false;
        return true;
    }

    size_t bits_;
    std::vector<bool> seen_, repeated_;
};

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

// Journal rows taken a chunk at a time, so that reads and writes go many to an execution
// while memory stays bounded whatever the journal's length.
constexpr size_t kRowsPerChunk = 512;
// Keys per read block: one text, prepared once.
constexpr size_t kKeysPerRead = 64;

// What each cell's column holds in every row its key names, read a block of keys per
// execution, through `query`.
std::vector<std::vector<db::Value>> readCells(const db::SqlConnection::QueryFn& query,
                                              const std::vector<const JournalEntry*>& cells) {
    std::vector<std::vector<db::Value>> values(cells.size());
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> byColumn;
    for (size_t i = 0; i < cells.size(); ++i) byColumn[{cells[i]->table, cells[i]->column}].push_back(i);
    for (const auto& [place, indexes] : byColumn) {
        const JournalEntry& first = *cells[indexes.front()];
        const std::string text = readBlock(tableOf(first), valueOf(first), kKeysPerRead);
        for (size_t start = 0; start < indexes.size(); start += kKeysPerRead) {
            const size_t n = std::min(kKeysPerRead, indexes.size() - start);
            db::Params keys;
            for (size_t k = 0; k < n; ++k) {
                db::Params key = rowParams(*cells[indexes[start + k]]);
                keys.insert(keys.end(), key.begin(), key.end());
            }
            // Null keys name no row.
            keys.resize(kKeysPerRead * tableOf(first).key.size());
            const db::ResultSet rows = query(text, keys);
            for (size_t r = 0; r < rows.rowCount(); ++r)
                values[indexes[start + std::stoul(rows.at(r, 0).value_or("0"))]].push_back(rows.at(r, 1));
        }
    }
    return values;
}

// Refuses, before anything is written, a journal with an id longer than its column holds
// or a value with more decimals than its column keeps: no run could have written it (a
// float column keeps any decimals).
void refuseValuesNoRunWrote(db::SqlConnection& connection, const JournalReader& journal) {
    struct Form {
        long decimals = -1; // kept; -1: any
        long bytes = -1;    // held by a text column; -1: not text
    };
    std::map<std::string, std::map<std::string, Form>> forms; // table -> column -> form
    auto formOf = [&](const std::string& table, const std::string& column) {
        auto [it, first] = forms.try_emplace(table);
        if (first) {
            const db::ResultSet rows = connection.execute(kTableColumnForms, {table});
            for (size_t r = 0; r < rows.rowCount(); ++r) {
                const long type = std::stol(rows.at(r, 2).value_or("0"));
                const bool exact = type == 7 || type == 8 || type == 16; // smallint, integer, bigint
                const bool text = type == 14 || type == 37;              // char, varchar
                it->second[rows.at(r, 0).value_or("")] = {exact ? -std::stol(rows.at(r, 1).value_or("0")) : -1,
                                                          text ? std::stol(rows.at(r, 3).value_or("0")) : -1};
            }
        }
        auto form = it->second.find(column);
        return form == it->second.end() ? Form{} : form->second;
    };
    journal.forEach([&](const JournalRow& row) {
        const JournalEntry& e = row.entry;
        if (e.wholeRow()) return;
        const BalanceTable& table = tableOf(e);
        for (size_t k = 0; k < table.key.size() && k < 2; ++k) {
            const std::string& id = k == 0 ? e.product : e.warehouse;
            const long bytes = formOf(e.table, table.key[k]).bytes;
            if (bytes >= 0 && static_cast<long>(id.size()) > bytes)
                throw RecountError(placeOf(journal.file(), row) + ": the " + table.key[k] + " of " +
                                   std::to_string(id.size()) + " bytes is longer than the " + std::to_string(bytes) +
                                   " that " + e.table + "." + table.key[k] + " holds: no run wrote it; nothing was written");
        }
        const long kept = formOf(e.table, e.column).decimals;
        if (kept < 0) return;
        for (const auto& [value, what] : {std::pair{&e.before, "before"}, std::pair{&e.written, "written"}}) {
            if (!*value) continue;
            const size_t point = (*value)->find('.');
            const long given = point == std::string::npos ? 0 : static_cast<long>((*value)->size() - point - 1);
            if (given > kept)
                throw RecountError(placeOf(journal.file(), row) + ": the " + what + " value " + **value + " has " +
                                   std::to_string(given) + " decimals where " + e.table + "." + e.column + " keeps " +
                                   std::to_string(kept) + ": no run wrote it; nothing was written");
        }
    });
}

// A journal's rows newest first, a chunk at a time.
void forEachChunkNewestFirst(const JournalReader& journal, const std::function<void(std::vector<JournalRow>&)>& visit) {
    std::vector<JournalRow> chunk;
    journal.forEachNewestFirst([&](const JournalRow& row) {
        chunk.push_back(row);
        if (chunk.size() == kRowsPerChunk) {
            visit(chunk);
            chunk.clear();
        }
    });
    if (!chunk.empty()) visit(chunk);
}

} // namespace

UndoSummary undoJournal(db::Database& db, const JournalReader& journal, const JournalSettings& settings,
                        const UndoOptions& options, const std::function<void(const UndoOutcome&)>& tell) {
    UndoSummary summary;
    db::SqlConnection& connection = db.connection();
    connection.open();
    refuseAnotherDatabase(connection, journal, options, summary);
    refuseValuesNoRunWrote(connection, journal);

    const std::filesystem::path& file = journal.file();
    std::optional<WholeRowUndo> wholeRows;
    auto restoreWholeRow = [&](const JournalRow& row, JournalWriter* into) {
        if (!wholeRows) wholeRows.emplace(db, row.entry.table);
        return wholeRows->undo(row.entry, into);
    };
    auto report = [&](const JournalRow& row, bool restored, db::Value now, bool gone) {
        const JournalEntry& e = row.entry;
        const bool already = !restored && (e.wholeRow() ? e.before.has_value() : !gone && now == e.before);
        UndoCounts& counts = e.wholeRow() ? summary.wholeRows : summary.values;
        restored ? ++counts.restored : already ? ++counts.alreadyBefore : ++counts.skipped;
        tell(UndoOutcome{row, restored, already, std::move(now), gone});
    };
    // A row left alone is told with what its column holds: the value before when a row
    // of its key holds it, else the first row's.
    auto reportLeft = [&](const JournalRow& row, const std::vector<db::Value>& values) {
        const JournalEntry& e = row.entry;
        auto before = std::find(values.begin(), values.end(), e.before);
        report(row, false, values.empty() ? db::Value() : before != values.end() ? *before : values.front(),
               values.empty());
    };

    if (options.checkOnly) {
        RepeatedCells repeated(journal.rows());
        journal.forEach([&](const JournalRow& row) { repeated.add(cellOf(row.entry)); });
        // What each repeated cell's rows would hold as the undo goes, newest value first.
        std::map<std::string, std::vector<db::Value>> now;
        connection.readOnly([&](const db::SqlConnection::QueryFn& query) {
            forEachChunkNewestFirst(journal, [&](std::vector<JournalRow>& chunk) {
                // Every cell the chunk needs that is not known yet, in one read per block.
                std::vector<const JournalEntry*> cells;
                std::map<std::string, size_t> cellIndex;
                for (const JournalRow& row : chunk) {
                    const JournalEntry& e = row.entry;
                    if (e.wholeRow()) continue;
                    const std::string cell = cellOf(e);
                    if (repeated.repeated(cell) && now.count(cell)) continue;
                    if (cellIndex.emplace(cell, cells.size()).second) cells.push_back(&e);
                }
                std::vector<std::vector<db::Value>> read = readCells(query, cells);
                for (const JournalRow& row : chunk) {
                    withPlace(placeOf(file, row), [&] {
                        const JournalEntry& e = row.entry;
                        if (e.wholeRow()) {
                            report(row, restoreWholeRow(row, nullptr), std::nullopt, false);
                            return;
                        }
                        const std::string cell = cellOf(e);
                        std::vector<db::Value>* values = nullptr;
                        if (repeated.repeated(cell)) {
                            auto [it, first] = now.try_emplace(cell);
                            if (first) it->second = read[cellIndex.at(cell)];
                            values = &it->second;
                        } else {
                            values = &read[cellIndex.at(cell)];
                        }
                        // Both were read from the column, in its own form; one row per journal row.
                        for (db::Value& v : *values)
                            if (v == e.written) {
                                v = e.before;
                                report(row, true, std::nullopt, false);
                                return;
                            }
                        reportLeft(row, *values);
                    });
                }
            });
        });
        return summary;
    }

    CorrectionClaim claim(connection, "undo");
    JournalWriter undoJournal(settings, runJournalHeader(connection, kUndoMode + file.filename().string(),
                                                         journal.header().product));
    summary.journal = undoJournal.file();
    BalanceWriter writer(db);
    writer.journalInto(&undoJournal);

    forEachChunkNewestFirst(journal, [&](std::vector<JournalRow>& chunk) {
        // What the chunk's cells hold, many to an execution, so that a value left alone can
        // be told with what its column held at its turn; then each value goes back by
        // compare-and-set, many to an execution.
        std::vector<const JournalEntry*> cells;
        std::map<std::string, size_t> cellIndex;
        for (const JournalRow& row : chunk)
            if (!row.entry.wholeRow() && cellIndex.emplace(cellOf(row.entry), cells.size()).second)
                cells.push_back(&row.entry);
        std::vector<std::vector<db::Value>> held;
        if (!cells.empty())
            connection.readOnly([&](const db::SqlConnection::QueryFn& query) { held = readCells(query, cells); });

        std::vector<char> restored(chunk.size(), 0);
        for (size_t i = 0; i < chunk.size(); ++i) {
            const JournalEntry& e = chunk[i].entry;
            if (e.wholeRow()) continue;
            db::Params values{e.before};
            const db::Params key = rowParams(e);
            values.insert(values.end(), key.begin(), key.end());
            values.push_back(e.written);
            writer.add(restoreValue(tableOf(e), valueOf(e)), std::move(values), placeOf(file, chunk[i]),
                       [&restored, i](const std::vector<JournalEntry>& changed) { restored[i] = !changed.empty(); });
        }
        writer.flush();

        for (size_t i = 0; i < chunk.size(); ++i) {
            const JournalRow& row = chunk[i];
            withPlace(placeOf(file, row), [&] {
                const JournalEntry& e = row.entry;
                if (e.wholeRow()) {
                    report(row, restoreWholeRow(row, &undoJournal), std::nullopt, false);
                    return;
                }
                std::vector<db::Value>& values = held[cellIndex.at(cellOf(e))];
                if (!restored[i]) {
                    reportLeft(row, values);
                    return;
                }
                // The row restored held the value written; it holds the value before now.
                auto written = std::find(values.begin(), values.end(), e.written);
                if (written != values.end()) *written = e.before;
                report(row, true, std::nullopt, false);
            });
        }
    });
    undoJournal.complete();
    return summary;
}

} // namespace vornel::recount
