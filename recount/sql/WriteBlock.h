#pragma once

#include "recount/sql/BalanceUpdate.h"

#include <cstddef>
#include <string>

namespace vornel::recount {

// Most runs of one statement a block carries: its text stays well inside the server's
// 64 KB for a statement, and its parameters inside the size of one message.
inline constexpr size_t kMaxRowsPerBlock = 128;

// `runs` runs of any of `statements` as one selectable block, so that a group of writes
// costs one execution. The statements write the same columns of one table and take the
// same parameter columns (params). Run i binds which statement it runs (an index into
// `statements`; null: none, for runs that only fill a block) and then its parameters, in
// turn. Each table row a run changes is updated by its own locator, and the block
// returns, for each, R (the run's index from 0), the key columns, then each changed
// column's value before and after.
std::string writeBlock(const std::vector<BalanceUpdate>& statements, size_t runs);

// The value of `column` in each row that `keys` key values name, `keys` times over, in one
// block: R (which key, from 0), then the value; a key whose row is gone returns nothing.
std::string readBlock(const BalanceTable& table, const char* column, size_t keys);

} // namespace vornel::recount
