/*
 * Renders the drifts of a report as an aligned table, as CSV or as a one-line summary. Table and
 * CSV both take the text of a drift from cells(), which recodes the Big5 ids to UTF-8; they differ
 * in how they show a null and a drift without a stockId. The table goes over its rows twice, first
 * to measure the columns and then to pad them, while the CSV is written drift by drift.
 */
#include "batch/DriftFormat.h"

#include "db/TextCodec.h"
#include "recount/journal/Csv.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vornel::batch {
namespace {

constexpr const char* kMasterRow = "(product master)";
namespace csv = recount::csv;
using Row = std::array<std::string, 6>;

Row header() {
    return {"PRODUCT", "WAREHOUSE", "COLUMN", "STORED", "RECOMPUTED", "DIFFERENCE"};
}

// Columns a terminal gives the text: wide East Asian characters take two.
size_t displayWidth(const std::string& utf8) {
    // The lead byte gives the sequence length and, masked, the top bits; each following byte adds
    // six more. For E4 B8 AD the length is 3 and the mask 0x0F, so codePoint goes 0x4, 0x138,
    // 0x4E2D, which is past 0x2E80 and counts as 2. A sequence cut off by the end of the string is
    // decoded from the bytes there are.
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned codePoint = c;
        if (length > 1) {
            codePoint = c & (0xFF >> (length + 1));
            for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        width += codePoint >= 0x1100 && (codePoint <= 0x115F || codePoint >= 0x2E80) ? 2 : 1;
        i += length;
    }
    return width;
}

Row cells(const recount::Drift& d, const char* null) {
    auto value = [&](const db::Value& v) { return v ? *v : std::string(null); };
    return {db::utf8FromBig5(d.product), d.stockId ? db::utf8FromBig5(*d.stockId) : "", d.column,
            value(d.stored), value(d.recomputed), value(d.difference)};
}

std::string count(size_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

} // namespace

void writeDriftTable(std::ostream& out, const recount::DriftReport& report) {
    std::vector<Row> rows{header()};
    for (const auto& d : report.drifts) {
        rows.push_back(cells(d, "null"));
        if (!d.stockId) rows.back()[1] = kMasterRow;
    }
    std::array<size_t, 6> widths{};
    for (const Row& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    // Without drifts nothing is written, not even the header; the CSV still gets its header line.
    if (report.drifts.empty()) return;
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            // The subtraction cannot wrap: widths holds the largest displayWidth of each column,
            // header included.
            std::string pad(widths[c] - displayWidth(row[c]), ' ');
            // Ids and names to the left, quantities to the right.
            line += c < 3 ? row[c] + pad : pad + row[c];
            if (c + 1 < row.size()) line += "  ";
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

void writeDriftCsv(std::ostream& out, const recount::DriftReport& report) {
    out << csv::line({"product", "table", "warehouse", "column", "stored", "recomputed", "difference"},
                     csv::LineEnd::CrLf);
    for (const auto& d : report.drifts) {
        Row row = cells(d, "");
        const char* table = d.stockId ? "STORE_QTY" : "PRODUCT";
        // The table name goes between product and warehouse, as in the header line, so the fields
        // are not in the order of Row.
        out << csv::line({row[0], table, row[1], row[2], row[3], row[4], row[5]}, csv::LineEnd::CrLf);
    }
}

std::string driftSummary(const recount::DriftReport& report) {
    std::string text = count(report.rowsCompared(), "row") + " compared (" +
                       count(report.balanceRowsCompared, "balance row") + ", " +
                       count(report.productRowsCompared, "product") + "), ";
    if (report.drifts.empty()) return text + "none differ";
    // Rows and values are counted apart: one differing row with three drifts reads "1 row differs
    // (3 values)".
    return text + std::to_string(report.rowsDiffering) +
           (report.rowsDiffering == 1 ? " row differs (" : " rows differ (") +
           count(report.drifts.size(), "value") + ")";
}

} // namespace vornel::batch
