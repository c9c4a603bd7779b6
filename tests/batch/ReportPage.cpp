/*
 * Reads charts and tables back out of a report page by text search and regular expressions, so it
 * relies on the exact way the page writes its tags and attributes. Both readers cut out one
 * element by its id, collect matches in page order and decode entities last, once markup and text
 * are apart. An id that is not on the page gives an empty list.
 */
#include "tests/batch/ReportPage.h"

#include <regex>

namespace vornel::test {
// &amp; comes last in the table, so "&amp;lt;" ends as "&lt;" and is not decoded a second time
// into "<". The search resumes after each character put in, which likewise turns "&amp;amp;" into
// "&amp;".
std::string decoded(std::string text) {
    static const std::vector<std::pair<std::string, std::string>> entities{
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + character.size()))
            text.replace(at, entity.size(), character);
    return text;
}

namespace {

// The element with id="id" up to its closing tag `end`; empty when there is none.
std::string element(const std::string& page, const std::string& id, const std::string& end) {
    size_t start = page.find("id=\"" + id + "\"");
    if (start == std::string::npos) return {};
    size_t stop = page.find(end, start);
    return page.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

} // namespace

std::vector<ChartBar> chartBars(const std::string& page, const std::string& chartId) {
    // A chart ends with its figure: its labels sit in viewports of their own.
    const std::string chart = element(page, chartId, "</figure>");
    // Expects data-label directly before data-value. A value ends at the next double quote, so a
    // quote inside a label has to be written as an entity.
    static const std::regex bar(R"re(<rect class="bar"[^>]* data-label="([^"]*)" data-value="([^"]*)")re");
    std::vector<ChartBar> bars;
    for (std::sregex_iterator it(chart.begin(), chart.end(), bar), end; it != end; ++it)
        bars.push_back({decoded((*it)[1]), decoded((*it)[2])});
    return bars;
}

std::vector<std::vector<std::string>> tableRows(const std::string& page, const std::string& tableId) {
    std::string table = element(page, tableId, "</table>");
    // Drops the header rows. Without a <tbody> the find gives npos, which the minimum turns into
    // the table's size: an empty text and no rows, where substr would otherwise throw.
    table = table.substr(std::min(table.find("<tbody>"), table.size()));
    // The lazy groups stop at the nearest closing tag. The dot does not match a line break, so a
    // row has to stand on one line to be found.
    static const std::regex row(R"(<tr>(.*?)</tr>)"), cell(R"(<td[^>]*>(.*?)</td>)");
    std::vector<std::vector<std::string>> rows;
    for (std::sregex_iterator r(table.begin(), table.end(), row), end; r != end; ++r) {
        // A named copy, because the cell iterators keep pointing into this text throughout the
        // inner loop.
        const std::string cells = (*r)[1];
        std::vector<std::string> texts;
        for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c) texts.push_back(decoded((*c)[1]));
        rows.push_back(std::move(texts));
    }
    return rows;
}

} // namespace vornel::test
