#pragma once

#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "db/Value.h"

#include <string>

namespace vornel::db {

// The statement query: runs statements that return no rows, and queries of which only
// the first row is read. An opened result stays until the next close.
class SqlQuery {
public:
    SqlQuery(SqlConnection& connection, std::string name)
        : connection_(connection), name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    void close() { result_ = ResultSet(); open_ = false; }
    void clear() { lines_.clear(); }
    void add(std::string line) { lines_.push_back(std::move(line)); }
    void setLines(Lines lines) { lines_ = std::move(lines); }
    const Lines& lines() const { return lines_; }

    // Executes the current text; committed when it returns.
    void execSql(const Params& params = {});
    // Opens the current text as a query and keeps its first row.
    void open(const Params& params = {});

    bool active() const { return open_; }
    bool isEmpty() const { return result_.rowCount() == 0; }
    // First-row reads; with no row every column is null.
    bool fieldIsNull(size_t index) const;
    std::string fieldAsText(size_t index) const;
    std::string fieldByNameAsText(std::string_view name) const;

    // Close, clear, add the lines and execute.
    void run(const Lines& lines, const Params& params = {});
    // Close, clear, add the lines and open.
    void openQuery(const Lines& lines, const Params& params = {});

private:
    SqlConnection& connection_;
    std::string name_;
    Lines lines_;
    ResultSet result_;
    bool open_ = false;
};

} // namespace vornel::db
