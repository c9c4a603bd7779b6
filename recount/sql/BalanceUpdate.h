#pragma once

#include "db/Value.h"
#include "recount/sql/BalanceTables.h"

#include <string>
#include <vector>

namespace vornel::recount {

// A write on a balance table in its parts: what it sets, and the condition that picks its
// rows, so that the same rows can be read before and after it by that condition alone.
struct BalanceUpdate {
    const BalanceTable& table;
    std::vector<const char*> columns; // the values it changes, the table's own names
    std::string set;                  // after SET
    std::string where;                // after WHERE; empty for every row
    // The table's column whose type each ? takes, those of SET first, then those of WHERE:
    // a group of writes binds them as typed parameters of one block.
    std::vector<const char*> params;
    bool firstRowOnly = false;        // ROWS 1: one of several equal rows
};

} // namespace vornel::recount
