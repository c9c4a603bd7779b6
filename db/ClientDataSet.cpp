/*
 * Runs the joined command text through the connection or a caller's function, then serves the
 * stored rows by cursor position and column name. Each open closes first, so a statement that
 * throws leaves the list empty and inactive.
 */
#include "db/ClientDataSet.h"

#include "db/DbError.h"

namespace vornel::db {

void ClientDataSet::close() {
    rows_ = ResultSet();
    current_ = 0;
    active_ = false;
}

void ClientDataSet::open(const Params& params) {
    close();
    rows_ = connection_.execute(joinLines(commandText_), params);
    active_ = true;
}

void ClientDataSet::open(const Params& params, const SqlConnection::QueryFn& query) {
    close();
    rows_ = query(joinLines(commandText_), params);
    active_ = true;
}

size_t ClientDataSet::columnIndex(std::string_view column) const {
    int index = rows_.columnIndex(column);
    if (index < 0) throw DbError(name_ + ": Field '" + std::string(column) + "' not found");
    return static_cast<size_t>(index);
}

std::string ClientDataSet::fieldAsText(std::string_view column) const {
    const Value& v = fieldValue(column);
    return v ? *v : std::string();
}

const Value& ClientDataSet::fieldValue(std::string_view column) const {
    size_t index = columnIndex(column);
    // The name is checked before this, so a wrong column raises even with no rows; past the end a
    // known one reads as null.
    if (eof()) {
        static const Value null;
        return null;
    }
    return rows_.at(current_, index);
}

} // namespace vornel::db
