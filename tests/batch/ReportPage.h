#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vornel::test {

// What a test reads back from a report page: a chart's bars (label, value as written)
// and a table's body rows (cell texts), entities decoded.
struct ChartBar {
    std::string label, value;
    bool operator==(const ChartBar&) const = default;
};
inline void PrintTo(const ChartBar& bar, std::ostream* os) { *os << bar.label << " = " << bar.value; }
// HTML text with its entities (&lt; &gt; &quot; &#39; &amp;) decoded.
std::string decoded(std::string text);

std::vector<ChartBar> chartBars(const std::string& page, const std::string& chartId);
std::vector<std::vector<std::string>> tableRows(const std::string& page, const std::string& tableId);

} // namespace vornel::test
