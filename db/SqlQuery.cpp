/*
 * Joins the lines and sends them through the connection, then answers reads from row 0 of the one
 * result held. Text reads go through the null check, so a null and an empty text both read as "".
 */
#include "db/SqlQuery.h"

#include "db/DbError.h"

namespace vornel::db {

void SqlQuery::execSql(const Params& params) {
    connection_.execute(joinLines(lines_), params);
}

void SqlQuery::open(const Params& params) {
    // Closed before the execute, so a statement that throws leaves the query inactive and empty,
    // not showing the previous row.
    close();
    result_ = connection_.execute(joinLines(lines_), params, 1);
    open_ = true;
}

bool SqlQuery::fieldIsNull(size_t index) const {
    if (isEmpty()) return true;
    if (index >= result_.columns().size())
        throw DbError(name_ + ": Field index out of range");
    return !result_.at(0, index).has_value();
}

std::string SqlQuery::fieldAsText(size_t index) const {
    if (fieldIsNull(index)) return {};
    return *result_.at(0, index);
}

std::string SqlQuery::fieldByNameAsText(std::string_view name) const {
    int index = result_.columnIndex(name);
    if (index < 0) throw DbError(name_ + ": Field '" + std::string(name) + "' not found");
    return fieldAsText(static_cast<size_t>(index));
}

void SqlQuery::run(const Lines& lines, const Params& params) {
    close();
    setLines(lines);
    execSql(params);
}

void SqlQuery::openQuery(const Lines& lines, const Params& params) {
    close();
    setLines(lines);
    open(params);
}

} // namespace vornel::db
