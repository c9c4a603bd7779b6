#include "batch/report/Html.h"
#include "batch/report/SortScript.h"
#include "batch/report/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vornel::batch::html {
namespace {

// Lets the page load nothing at all: no font, image, script or style from elsewhere, and
// run no script but its own sorting one, known by its hash: text that made its way into
// the page never runs.
constexpr const char* kPolicyBeforeHash = "default-src 'none'; style-src 'unsafe-inline'; script-src '";

constexpr const char* kStyle = R"(
body { font: 13px/1.4 "Noto Sans CJK TC", "Noto Sans TC", "Microsoft JhengHei", "PingFang TC", sans-serif; color: #222; margin: 16px; }
h1 { font-size: 20px; margin: 0 0 8px; } h2 { font-size: 16px; margin: 20px 0 6px; border-bottom: 1px solid #ccc; }
.en { color: #666; font-size: 90%; }
table { border-collapse: collapse; margin: 4px 0; }
th, td { border: 1px solid #ddd; padding: 2px 6px; text-align: left; vertical-align: top; }
td { white-space: pre-wrap; overflow-wrap: anywhere; max-width: 40em; }
th { background: #f2f2f2; } td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
table.sortable th { cursor: pointer; } table.sortable th[aria-sort]::after { content: " \2195"; color: #999; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 2px 12px; margin: 0; } dl.facts dt { font-weight: bold; } dl.facts dd { margin: 0; }
svg.chart { max-width: 100%; height: auto; } svg.chart text { font-size: 12px; fill: #222; }
rect.bar { fill: #3b6ea8; } .neg rect.bar { fill: #b8543b; }
.none { color: #2e7d32; font-weight: bold; }
.deferred { content-visibility: auto; }
@page { size: A4; margin: 12mm; }
@media print { body { margin: 0; font-size: 10px; } thead { display: table-header-group; } tr, svg { break-inside: avoid; } table.sortable th::after { content: none; } }
)";


constexpr size_t kDeferredRows = 100;
// What a chart's label column (194 px) holds at 12 px, of the widest capitals.
constexpr size_t kLabelColumns = 24;
constexpr size_t kRowPixels = 21; // a row's height at the page's font, for the scroll bar

} // namespace

std::string shortened(const std::string& utf8, size_t columns) {
    if (displayWidth(utf8) <= columns) return utf8;
    std::string text;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 1;
        while (i + length < utf8.size() && (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80) ++length;
        const std::string character = utf8.substr(i, length);
        if (displayWidth(text + character) + 1 > columns) break;
        text += character;
        i += length;
    }
    return text + "\u2026";
}

std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string escape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: {
            // A control character would reach a terminal that shows the file raw: it is
            // shown as the terminal text shows it, "\x1b". Tabs and line breaks stay.
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "\\x%02x", byte);
                out += shown;
            } else {
                out += c;
            }
        }
        }
    }
    return out;
}

std::string label(std::string_view chinese, std::string_view english) {
    return "<span lang=\"zh-Hant\">" + escape(chinese) + "</span> <span class=\"en\" lang=\"en\">" +
           escape(english) + "</span>";
}

Page::Page(std::ostream& out, std::string_view title) : out_(out) {
    out_ << "<!DOCTYPE html>\n<html lang=\"zh-Hant\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << kPolicyBeforeHash << kSortScriptHash << "'\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << escape(title) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n";
}

Page::~Page() { out_ << "<script>" << kSortScript << "</script>\n</body>\n</html>\n"; }

void barChart(std::ostream& out, std::string_view id, std::string_view caption, const std::vector<Bar>& bars) {
    constexpr int kLabelWidth = 200, kBarWidth = 380, kValueWidth = 110, kRow = 20;
    const int width = kLabelWidth + kBarWidth + kValueWidth;
    const int height = kRow * static_cast<int>(std::max<size_t>(bars.size(), 1)) + 4;
    double largest = 0;
    for (const Bar& bar : bars) largest = std::max(largest, std::abs(bar.value));
    out << "<figure>\n<figcaption>" << caption << "</figcaption>\n"
        << "<svg class=\"chart\" id=\"" << escape(id) << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\""
        << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << ' ' << height
        << "\" role=\"img\">\n";
    int y = 2;
    for (const Bar& bar : bars) {
        const std::string shownLabel = shortened(bar.label, kLabelColumns);
        const double length = largest > 0 ? kBarWidth * std::abs(bar.value) / largest : 0;
        out << "<g" << (bar.value < 0 ? " class=\"neg\"" : "") << "><title>" << escape(bar.label) << ": "
            << escape(bar.valueText) << "</title>"
            // A label starts at the left edge, so the id that begins it always shows; what is
            // wider than the column is cut at its right by its own viewport, never drawn
            // over the bar.
            << "<svg x=\"0\" y=\"" << y << "\" width=\"" << kLabelWidth - 6 << "\" height=\"" << kRow
            << "\" overflow=\"hidden\"><text class=\"label\" x=\"2\" y=\"14\">" << escape(shownLabel) << "</text></svg>"
            << "<rect class=\"bar\" x=\"" << kLabelWidth << "\" y=\"" << y + 3 << "\" width=\""
            << coordinate(std::max(length, bar.value != 0 ? 1.0 : 0.0)) << "\" height=\"" << kRow - 6
            << "\" data-label=\"" << escape(bar.label) << "\" data-value=\"" << escape(bar.valueText)
            << "\"/>"
            << "<text x=\"" << coordinate(kLabelWidth + length + 4) << "\" y=\"" << y + 14 << "\">"
            << escape(bar.valueText) << "</text></g>\n";
        y += kRow;
    }
    out << "</svg>\n</figure>\n";
}

void sortableTable(std::ostream& out, std::string_view id, const Table& table) {
    auto numeric = [&](size_t c) { return c < table.numeric.size() && table.numeric[c]; };
    // A long table is laid out when it scrolls into view, not on every chunk the parser
    // hands over: a page of thousands of rows then opens in a fraction of a second.
    const bool deferred = table.rows.size() > kDeferredRows;
    if (deferred)
        out << "<div class=\"deferred\" style=\"contain-intrinsic-size: auto " << (table.rows.size() + 1) * kRowPixels
            << "px\">\n";
    out << "<table class=\"sortable\" id=\"" << escape(id) << "\">\n<thead><tr>";
    for (size_t c = 0; c < table.headers.size(); ++c)
        out << (numeric(c) ? "<th class=\"num\">" : "<th>") << table.headers[c] << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (const auto& row : table.rows) {
        out << "<tr>";
        for (const std::string& cell : row) out << cell;
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
    if (deferred) out << "</div>\n";
}

std::string textCell(std::string_view utf8) { return "<td>" + escape(utf8) + "</td>"; }

std::string numberCell(std::string_view decimalText) {
    return "<td class=\"num\" data-sort=\"" + escape(decimalText) + "\">" + escape(decimalText) + "</td>";
}

} // namespace vornel::batch::html
