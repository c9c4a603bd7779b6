#pragma once

#include "db/SqlConnection.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vornel::recount {

// A product with more than one balance row in a listed warehouse (the table has no key).
// The all-products roll-up cannot tell which row a total belongs to. Ids are Big5 bytes.
struct DuplicateBalanceRows {
    std::string product;
    std::string warehouse;
    std::size_t rows = 0;
};

// The pairs a correction's refusal names; a check lists every pair besides.
inline constexpr std::size_t kDuplicatePairsNamed = 20;

// The first `most` such pairs, by product and warehouse (ids that differ only by trailing
// blanks are one id, as the server compares them).
std::vector<DuplicateBalanceRows> findDuplicateBalanceRows(db::SqlConnection& connection,
                                                           std::size_t most = kDuplicatePairsNamed);

// What a correction of every product says when it refuses to start over them, and how to
// resolve them.
std::string duplicateBalanceRowsText(const std::vector<DuplicateBalanceRows>& pairs);

} // namespace vornel::recount
