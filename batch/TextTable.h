#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace vornel::batch {

// Columns a terminal gives the UTF-8 text: wide East Asian characters take two.
std::size_t displayWidth(const std::string& utf8);

// Rows (the first one the header) as columns two spaces apart, each column as wide as its
// widest cell; a column marked in `rightAligned` (quantities, counts) is aligned right,
// the others left. Lines carry no trailing blanks.
void writeAlignedTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                       const std::vector<bool>& rightAligned);

} // namespace vornel::batch
