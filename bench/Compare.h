#pragma once

#include <filesystem>
#include <ostream>

namespace vornel::bench {

// Compares every balance row (STORE_QTY) and every product total (PRODUCT) of two
// databases, value by value; prints a summary and the first differences.
bool sameBalances(const std::filesystem::path& definitionA,
                  const std::filesystem::path& definitionB, std::ostream& out);

} // namespace vornel::bench
