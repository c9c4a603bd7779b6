#pragma once

#include "db/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel::db {

// Rows of a query held in memory: column names and values read as text (null stays null).
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(std::vector<std::string> columns) : columns_(std::move(columns)) {}

    const std::vector<std::string>& columns() const { return columns_; }
    size_t rowCount() const { return columns_.empty() ? 0 : cells_.size() / columns_.size(); }
    // Index of a column by name, letter case ignored; -1 when the result has none.
    int columnIndex(std::string_view name) const;
    // The same for a column the statement must have; its absence is a DbError.
    size_t column(std::string_view name) const;
    const Value& at(size_t row, size_t column) const { return cells_[row * columns_.size() + column]; }
    // The first row's value of the first column; null when there is no row.
    Value firstValue() const { return rowCount() ? at(0, 0) : Value(); }

    void appendCell(Value v) { cells_.push_back(std::move(v)); }
    void reserveRows(size_t rows) { cells_.reserve(rows * columns_.size()); }

private:
    std::vector<std::string> columns_;
    std::vector<Value> cells_;
};

} // namespace vornel::db
