#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Building blocks of the self-contained HTML reports: one file, inline style and SVG, a
// few lines of inline script the page works without, nothing fetched from anywhere.
namespace vornel::batch::html {

// UTF-8 text made safe for an element's content or a quoted attribute.
std::string escape(std::string_view utf8);

// A length or position in an SVG drawing, to a tenth of a pixel: "12.3".
std::string coordinate(double value);

// `utf8` cut to `columns` (a wide character takes two), with an ellipsis when cut.
std::string shortened(const std::string& utf8, size_t columns);

// A label in the window's language with the English beside it: "倉號 Warehouse".
std::string label(std::string_view chinese, std::string_view english);

// Opens the page (doctype, charset, a policy that lets it load nothing, the style) on
// construction, and closes it (with the table-sorting script) on destruction.
class Page {
public:
    Page(std::ostream& out, std::string_view title);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

private:
    std::ostream& out_;
};

// One bar: its label, the value it is drawn to and the text shown beside it. `value` is
// only drawn; exact figures go in `valueText`.
struct Bar {
    std::string label;
    double value = 0;
    std::string valueText;
};

// A horizontal bar chart as inline SVG, bars in the order given. Each bar is a
// <rect class="bar"> with data-label and data-value (valueText) for whoever checks it.
void barChart(std::ostream& out, std::string_view id, std::string_view caption, const std::vector<Bar>& bars);

// A table whose header cells sort its rows when clicked. Rows hold whole <td> elements
// (textCell, numberCell); a cell's sort key is its data-sort attribute, else its text.
struct Table {
    std::vector<std::string> headers; // HTML
    std::vector<bool> numeric;        // per column: right-aligned, sorted as numbers
    std::vector<std::vector<std::string>> rows;
};
void sortableTable(std::ostream& out, std::string_view id, const Table& table);

// Text for a cell, escaped.
std::string textCell(std::string_view utf8);

// A quantity's decimal text for a cell: right-aligned, sorted by its value.
std::string numberCell(std::string_view decimalText);

} // namespace vornel::batch::html
