/*
 * Writes the result of a check as an aligned table, CSV, JSON or a one-line summary. The table and
 * the CSV share cells(), which turns a drift into six UTF-8 texts in the order of header(); each
 * then adds its own treatment of nulls, product rows and names. The JSON is written from the drift
 * itself, and its members are the ones readCheckReport reads back, so a change to their names,
 * kinds or counts has to be made on both sides.
 */
#include "batch/report/DriftFormat.h"

#include "batch/report/Json.h"
#include "batch/report/Plural.h"
#include "batch/report/RunSummary.h"
#include "batch/console/TerminalText.h"
#include "batch/report/TextTable.h"
#include "db/TextCodec.h"
#include "recount/journal/Csv.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vornel::batch {
namespace {

// The same words as placeText uses for a place without a warehouse.
constexpr const char* kMasterRow = "(product master)";
namespace csv = recount::csv;
using Row = std::array<std::string, 6>;

Row header() {
    return {"PRODUCT", "WAREHOUSE", "COLUMN", "STORED", "RECOMPUTED", "DIFFERENCE"};
}

// `null` is the text for a missing quantity: "null" in the table, an empty field in CSV. A drift
// without a stockId gets an empty warehouse, which the table replaces and CSV keeps.
Row cells(const recount::Drift& d, const char* null) {
    auto value = [&](const db::Value& v) { return v ? *v : std::string(null); };
    return {db::utf8FromBig5(d.product), d.stockId ? db::utf8FromBig5(*d.stockId) : "", d.column,
            value(d.stored), value(d.recomputed), value(d.difference)};
}

const char* tableOf(const recount::Drift& d) { return d.stockId ? "STORE_QTY" : "PRODUCT"; }

// A text cell a spreadsheet would read as a formula (=, +, -, @, or a tab or CR before
// one) gets the leading ' with which spreadsheets mark text: an id stays an id.
std::string excelText(const std::string& text) {
    // The empty test comes first because front() of an empty string is undefined. An id "=A1"
    // becomes "'=A1".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + text;
    return text;
}

} // namespace

void writeDriftTable(std::ostream& out, const recount::DriftReport& report, const recount::DisplayNames& names) {
    if (report.drifts.empty()) return;
    const bool named = names.productsNamed();
    const Row head = header();
    std::vector<std::vector<std::string>> rows{{head.begin(), head.end()}};
    // The name goes in at index 1 here, in each row and in `right`; the three must agree or
    // headings and alignment shift against the cells.
    if (named) rows[0].insert(rows[0].begin() + 1, "NAME");
    for (const auto& d : report.drifts) {
        Row row = cells(d, "null");
        row[0] = shownId(row[0]);
        row[1] = d.stockId ? shownId(row[1]) : kMasterRow;
        auto& shown = rows.emplace_back(row.begin(), row.end());
        if (named) shown.insert(shown.begin() + 1, db::utf8FromBig5(names.product(d.product)));
    }
    // Ids and names to the left, quantities to the right.
    std::vector<bool> right{false, false, false, true, true, true};
    if (named) right.insert(right.begin() + 1, false);
    writeAligned(out, rows, right);
}

void writeDriftCsv(std::ostream& out, const recount::DriftReport& report, CsvFor reader, CsvValues values,
                   const recount::DisplayNames* names) {
    if (reader == CsvFor::Excel) out << "\xEF\xBB\xBF";
    const bool written = values == CsvValues::BeforeWritten;
    std::vector<std::string> head{"product", "table", "warehouse", "column", written ? "before" : "stored",
                                  written ? "written" : "recomputed", "difference"};
    if (names) head.push_back("product_name");
    out << csv::line(head, csv::LineEnd::CrLf);
    for (const auto& d : report.drifts) {
        Row row = cells(d, "");
        std::string name = names ? db::utf8FromBig5(names->product(d.product)) : "";
        // The quantities are numbers, for a spreadsheet too; plain CSV stays exact.
        if (reader == CsvFor::Excel) {
            // Only product, warehouse and column. A difference such as -5 begins with a minus sign
            // too, and a leading ' would turn it into text.
            for (size_t c = 0; c < 3; ++c) row[c] = excelText(row[c]);
            name = excelText(name);
        }
        std::vector<std::string> fields{row[0], tableOf(d), row[1], row[2], row[3], row[4], row[5]};
        if (names) fields.push_back(name);
        out << csv::line(fields, csv::LineEnd::CrLf);
    }
}

void writeDriftJson(std::ostream& out, const recount::DriftReport& report,
                    const std::optional<std::string>& product, const recount::DisplayNames& names) {
    JsonWriter json(out);
    json.beginObject();
    // The version, command and product come before "differences", which lets readCheckReport
    // refuse a report at its first difference instead of at its end.
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("check");
    json.optionalId("product", product);
    json.key("rows_compared").integer(static_cast<long long>(report.rowsCompared()));
    json.key("balance_rows_compared").integer(static_cast<long long>(report.balanceRowsCompared));
    json.key("products_compared").integer(static_cast<long long>(report.productRowsCompared));
    json.key("rows_differing").integer(static_cast<long long>(report.rowsDiffering));
    // Must equal the number of items written below: readCheckReport refuses a report where the two
    // disagree.
    json.key("values_differing").integer(static_cast<long long>(report.drifts.size()));
    writeServerJson(json, report.server);
    json.key("differences").beginArray();
    for (const auto& d : report.drifts) {
        json.beginObject();
        json.id("product", d.product);
        // The explicit optional keeps two cases apart: a product without a name still gets its
        // members, as null, while an empty outer optional would write none.
        if (names.productsNamed()) writeProductNameJson(json, std::optional<db::Value>(names.productName(d.product)));
        json.key("table").string(tableOf(d));
        json.optionalId("warehouse", d.stockId);
        json.key("column").string(d.column);
        writeComparedJson(json, d.stored, d.recomputed, d.difference);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeProductNameJson(JsonWriter& json, const std::optional<db::Value>& name) {
    if (name) json.optionalId("product_name", *name);
}

void writeComparedJson(JsonWriter& json, const db::Value& stored, const db::Value& recomputed,
                       const db::Value& difference) {
    json.key("stored").optionalString(stored);
    json.key("recomputed").optionalString(recomputed);
    json.key("difference").optionalString(difference);
}

std::string driftSummary(const recount::DriftReport& report) {
    std::string text = counted(report.rowsCompared(), "row") + " compared (" +
                       counted(report.balanceRowsCompared, "balance row") + ", " +
                       counted(report.productRowsCompared, "product") + "), ";
    if (report.drifts.empty()) return text + "none differ";
    // Rows and values are counted apart because one row can differ in several columns: two values
    // in one row read "1 row differs (" followed by the count of two.
    return text + std::to_string(report.rowsDiffering) +
           (report.rowsDiffering == 1 ? " row differs (" : " rows differ (") +
           counted(report.drifts.size(), "value") + ")";
}

} // namespace vornel::batch
