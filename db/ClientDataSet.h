#pragma once

#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "db/Value.h"

#include <string>
#include <string_view>

namespace vornel::db {

// An in-memory list: opening runs its command text and fetches every row at once, so
// what it holds is a snapshot that later statements do not change.
class ClientDataSet {
public:
    ClientDataSet(SqlConnection& connection, std::string name)
        : connection_(connection), name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    bool active() const { return active_; }
    void close();
    void setCommandText(Lines lines) { commandText_ = std::move(lines); }
    void setCommandText(std::string text) { commandText_ = Lines{std::move(text)}; }
    void open(const Params& params = {});
    // Opens inside a transaction the caller holds (see SqlConnection::readOnly).
    void open(const Params& params, const SqlConnection::QueryFn& query);

    size_t recordCount() const { return rows_.rowCount(); }
    bool eof() const { return current_ >= rows_.rowCount(); }
    void first() { current_ = 0; }
    void next() { if (!eof()) ++current_; }

    // The current row's column as text (null gives empty text) or as a nullable value.
    // A name the result does not hold raises "<name>: Field '<column>' not found".
    std::string fieldAsText(std::string_view column) const;
    const Value& fieldValue(std::string_view column) const;

private:
    size_t columnIndex(std::string_view column) const;

    SqlConnection& connection_;
    std::string name_;
    Lines commandText_;
    ResultSet rows_;
    size_t current_ = 0;
    bool active_ = false;
};

} // namespace vornel::db
