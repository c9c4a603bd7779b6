#pragma once

#include <functional>
#include <string_view>

namespace vornel::recount {

// Runs a query and tells whether it returned a row.
using HasRows = std::function<bool(std::string_view sql)>;

// The split-return probe: 1 when some sales-return line books a quantity into a split
// warehouse, so that returns are counted in the split warehouses, else 0.
int splitReturnFlag(const HasRows& hasRows);

} // namespace vornel::recount
