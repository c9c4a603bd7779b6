#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace vornel::batch {

// Columns a terminal gives the text: wide East Asian characters take two.
size_t displayWidth(const std::string& utf8);

// Rows of cells (UTF-8) in aligned columns two spaces apart, each line led by `indent`;
// columns marked in `rightAligned` (quantities) are padded on the left. No trailing blanks.
// Control characters and line breaks in a cell are shown escaped (terminalText).
void writeAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                  const std::vector<bool>& rightAligned, const std::string& indent = "");

} // namespace vornel::batch
