/*
 * Builds the SQL texts with which an undo writes: an update that puts one column's value back, and
 * statements that count, insert and delete whole rows. The condition from sameValuesCondition can
 * be appended as it stands by countRows and deleteOneRow, and its ? come in the order of the
 * names.
 */
#include "recount/sql/UndoStatements.h"

#include "recount/sql/BalanceStatements.h"
#include "recount/sql/SqlText.h"

namespace vornel::recount {

BalanceUpdate restoreValue(const BalanceTable& table, const char* name) {
    std::vector<const char*> params = withKey(table, {name});
    // `name` is bound twice: first the value to put back, and last the value the column must still
    // hold for the row to match.
    params.push_back(name);
    return {table, {name}, std::string(name) + " = ?", rowKey(table) + " AND " + name + " IS NOT DISTINCT FROM ?",
            params, true};
}

std::string sameValuesCondition(const std::vector<std::string>& names) {
    std::string condition;
    for (const std::string& name : names)
        condition += std::string(condition.empty() ? " WHERE " : " AND ") + sqlIdentifier(name) +
                     " IS NOT DISTINCT FROM ?";
    return condition;
}

std::string countRows(const std::string& table, const std::string& condition) {
    return "SELECT COUNT(*) FROM " + sqlIdentifier(table) + condition;
}

std::string insertRow(const std::string& table, const std::vector<std::string>& names) {
    std::string columns, marks;
    for (size_t i = 0; i < names.size(); ++i) {
        columns += (i ? ", " : "") + sqlIdentifier(names[i]);
        marks += i ? ", ?" : "?";
    }
    return "INSERT INTO " + sqlIdentifier(table) + " (" + columns + ") VALUES (" + marks + ")";
}

std::string deleteOneRow(const std::string& table, const std::string& condition) {
    return "DELETE FROM " + sqlIdentifier(table) + condition + " ROWS 1";
}

} // namespace vornel::recount
