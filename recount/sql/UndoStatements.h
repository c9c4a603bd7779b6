#pragma once

#include "recount/sql/BalanceUpdate.h"

#include <string>
#include <vector>

// The undo's writes: a value put back in place, and whole rows put back or taken out.
namespace vornel::recount {

// A value put back where the column still holds the value written, in one row (a pair of
// equal rows has a journal row for each).
BalanceUpdate restoreValue(const BalanceTable& table, const char* name);

// Whole rows of a table named by a journal (`table` and the column `names` go in as
// delimited identifiers). The rows whose `names` hold the bound values, nulls alike: a
// condition that begins " WHERE ", empty without names.
std::string sameValuesCondition(const std::vector<std::string>& names);
std::string countRows(const std::string& table, const std::string& condition);
// One row, each of `names` bound.
std::string insertRow(const std::string& table, const std::vector<std::string>& names);
std::string deleteOneRow(const std::string& table, const std::string& condition);

} // namespace vornel::recount
