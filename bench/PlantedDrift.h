#pragma once

#include "recount/check/DriftCheck.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vornel::bench {

// Moves the stored values of `products` off their true values, in one transaction: the
// on-hand and lent quantities of each of their balances in `warehouses`, and their
// product totals (on-hand and lent), each by a whole number from 1 to 9 drawn from
// `seed`. Returns what the drift check then finds in the whole store: the values a
// correction must write.
recount::DriftReport plantDrift(const std::filesystem::path& definitionFile,
                                const std::vector<std::string>& products,
                                const std::vector<std::string>& warehouses, std::uint64_t seed);

// Of the drifted values found after a run, those that are not left exactly as planted.
// Tills change a stored value and its documents together, so a value the run did not
// reach still differs by what was planted; any other difference is a posting lost or a
// value written wrong.
std::size_t notAsPlanted(const recount::DriftReport& after, const recount::DriftReport& planted);

} // namespace vornel::bench
