#include "recount/journal/JournaledWrite.h"

#include "recount/journal/Journal.h"

#include "db/DbError.h"
#include "db/TextCase.h"

#include <cctype>
#include <map>

namespace vornel::recount {
namespace {

bool wordAt(const std::string& sql, size_t i, const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (i + n > sql.size() || !db::sameIgnoringCase(std::string_view(sql).substr(i, n), word)) return false;
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    return (i == 0 || !isName(sql[i - 1])) && (i + n == sql.size() || !isName(sql[i + n]));
}

std::string returningClause(bool perWarehouse, std::initializer_list<const char*> columns) {
    std::string returning = " RETURNING OLD.PROD_ID";
    if (perWarehouse) returning += ", OLD.STOCK_ID";
    for (const char* column : columns) returning += std::string(", OLD.") + column + ", NEW." + column;
    return returning;
}

// The values a single-row write with returningClause changed; none when no row matched.
std::vector<JournalEntry> returnedChanges(const db::ResultSet& row, const char* table,
                                          bool perWarehouse,
                                          std::initializer_list<const char*> columns,
                                          const std::string& time) {
    std::vector<JournalEntry> changed;
    if (row.rowCount() == 0 || !row.at(0, 0)) return changed;
    const size_t first = perWarehouse ? 2 : 1;
    size_t c = 0;
    for (const char* column : columns) {
        const db::Value& old = row.at(0, first + 2 * c);
        const db::Value& now = row.at(0, first + 2 * c + 1);
        ++c;
        if (old == now) continue;
        changed.push_back({table, *row.at(0, 0), perWarehouse ? row.at(0, 1).value_or("") : "",
                           column, old, now, time});
    }
    return changed;
}

enum class Patience { Attempts, UntilBudget };

// Single-row writes in one short transaction, run again as a whole on a conflict; with a
// journal, the values they change are written ahead of the commit, from RETURNING.
size_t rowWrites(db::Database& db, JournalWriter* journal,
                 const std::vector<std::pair<std::string, db::Params>>& writes, const char* table,
                 std::initializer_list<const char*> columns, Patience patience) {
    const bool perWarehouse = std::string(table) == "STORE_QTY";
    const std::string returning = journal ? returningClause(perWarehouse, columns) : "";
    size_t changed = 0;
    std::uint64_t group = 0;
    auto work = [&](const db::SqlConnection::QueryFn& query) {
        std::vector<JournalEntry> rows;
        const std::string time = journal ? journalTimeNow() : std::string();
        for (const auto& [statement, params] : writes) {
            db::ResultSet row = query(statement + returning, params);
            if (!journal) continue;
            for (JournalEntry& entry : returnedChanges(row, table, perWarehouse, columns, time))
                rows.push_back(std::move(entry));
        }
        changed = rows.size();
        // On disk before the commit.
        if (journal) group = journal->writeAhead(rows);
    };
    if (patience == Patience::UntilBudget) db.connection().patientTransaction(work);
    else db.connection().retriedTransaction(work);
    if (journal) journal->committed(group);
    return changed;
}

// Row locator as text, so that it can be bound again.
constexpr const char* kRowKey = "CAST(RDB$DB_KEY AS VARCHAR(8) CHARACTER SET OCTETS)";
constexpr size_t kKeysPerRead = 64;

} // namespace

std::string outerCondition(const std::string& sql) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (quoted) {
            if (c == '\'') quoted = false;
        } else if (c == '\'') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && wordAt(sql, i, "WHERE")) {
            return sql.substr(i + 5);
        }
    }
    return {};
}

size_t parameterCount(const std::string& sql) {
    size_t count = 0;
    bool quoted = false;
    for (char c : sql) {
        if (c == '\'') quoted = !quoted;
        else if (c == '?' && !quoted) ++count;
    }
    return count;
}

size_t journaledWrite(db::Database& db, JournalWriter* journal, const db::Lines& statement,
                      const db::Params& params, const char* table,
                      std::initializer_list<const char*> columns) {
    const std::string sql = db::joinLines(statement);
    if (!journal) {
        db.connection().execute(sql, params);
        return 0;
    }
    const std::string condition = outerCondition(sql);
    const size_t conditionParams = parameterCount(condition);
    const db::Params whereParams(params.end() - static_cast<long>(conditionParams), params.end());
    const bool perWarehouse = std::string(table) == "STORE_QTY";
    const size_t keyColumns = perWarehouse ? 3 : 2;

    std::string values;
    for (const char* column : columns) values += std::string(", ") + column;
    std::string lockRows = std::string("SELECT ") + kRowKey + ", PROD_ID" +
                           (perWarehouse ? ", STOCK_ID" : "") + values + " FROM " + table;
    if (!condition.empty()) lockRows += " WHERE" + condition;
    lockRows += " WITH LOCK";
    const std::string readBack = std::string("SELECT ") + kRowKey + values + " FROM " + table +
                                 " WHERE RDB$DB_KEY IN (";

    std::vector<JournalEntry> changed;
    std::uint64_t group = 0;
    db.connection().patientTransaction([&](const db::SqlConnection::QueryFn& query) {
        changed.clear();
        db::ResultSet before = query(lockRows, whereParams);
        query(sql, params);
        std::map<std::string, size_t> rowOf;
        for (size_t r = 0; r < before.rowCount(); ++r)
            if (before.at(r, 0)) rowOf.emplace(*before.at(r, 0), r);
        std::vector<std::string> keys;
        for (const auto& entry : rowOf) keys.push_back(entry.first);
        const std::string time = journalTimeNow();
        for (size_t start = 0; start < keys.size(); start += kKeysPerRead) {
            size_t n = std::min(kKeysPerRead, keys.size() - start);
            std::string text = readBack;
            db::Params keyParams;
            for (size_t k = 0; k < n; ++k) {
                text += k ? ",?" : "?";
                keyParams.push_back(keys[start + k]);
            }
            db::ResultSet after = query(text + ")", keyParams);
            for (size_t a = 0; a < after.rowCount(); ++a) {
                auto found = rowOf.find(after.at(a, 0).value_or(""));
                if (found == rowOf.end()) continue;
                size_t b = found->second;
                size_t c = 0;
                for (const char* column : columns) {
                    ++c;
                    const db::Value& old = before.at(b, keyColumns + c - 1);
                    const db::Value& now = after.at(a, c);
                    if (old == now) continue;
                    changed.push_back({table, before.at(b, 1).value_or(""),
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

} // namespace vornel::recount

namespace vornel::recount {

size_t journaledRowWrite(db::Database& db, JournalWriter* journal, const std::string& statement,
                         const db::Params& params, const char* table,
                         std::initializer_list<const char*> columns) {
    if (!journal) {
        db.connection().execute(statement, params);
        return 0;
    }
    try {
        return rowWrites(db, journal, {{statement, params}}, table, columns, Patience::UntilBudget);
    } catch (const db::DbError& e) {
        // More than one row: nothing was written; read and lock them all instead.
        if (!e.isMultipleRows()) throw;
        return journaledWrite(db, journal, {statement}, params, table, columns);
    }
}

size_t journaledRowWrites(db::Database& db, JournalWriter* journal,
                          const std::vector<std::pair<std::string, db::Params>>& writes,
                          const char* table, std::initializer_list<const char*> columns) {
    try {
        return rowWrites(db, journal, writes, table, columns, Patience::Attempts);
    } catch (const db::DbError& e) {
        if (!e.isConcurrencyConflict() || writes.size() < 2 || db.connection().cancelled()) throw;
    }
    // Tills keep touching rows of the group: each row alone, for as long as the budget
    // lasts, so a till never waits for more than one row.
    size_t changed = 0;
    for (const auto& write : writes)
        changed += rowWrites(db, journal, {write}, table, columns, Patience::UntilBudget);
    return changed;
}

size_t journaledKeyedWrites(db::Database& db, JournalWriter* journal, const std::string& statement,
                            const std::vector<db::Params>& rows, const char* table,
                            std::initializer_list<const char*> columns, size_t perTransaction) {
    size_t changed = 0;
    for (size_t start = 0; start < rows.size(); start += perTransaction) {
        std::vector<std::pair<std::string, db::Params>> group;
        for (size_t r = start; r < std::min(rows.size(), start + perTransaction); ++r)
            group.emplace_back(statement, rows[r]);
        changed += journaledRowWrites(db, journal, group, table, columns);
    }
    return changed;
}

} // namespace vornel::recount
