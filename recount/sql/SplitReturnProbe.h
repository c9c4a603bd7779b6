#pragma once

#include <functional>
#include <string_view>

namespace vornel::recount {

// Runs a query and tells whether it returned a row.
using HasRows = std::function<bool(std::string_view sql)>;

// The split-return probe: whether some sales-return line books a quantity into a split
// warehouse, so that returns are counted in the split warehouses.
bool returnsAreSplit(const HasRows& hasRows);

} // namespace vornel::recount
