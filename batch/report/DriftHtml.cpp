/*
 * Turns a drift report into one HTML page, for a check or for a correction. writeDriftHtml first
 * has totalsOf fold the report's drifts into one Totals, and the section writers then draw from
 * that and from the report in page order. Ids and names stay Big5 while they serve as keys and for
 * name look-ups, and become UTF-8 only where they are written. Sums are kept as exact quantities
 * and turn into doubles only for the length of a bar. namesFor and pageFacts prepare two of the
 * arguments beforehand.
 */
#include "batch/report/DriftHtml.h"
#include "batch/console/TerminalText.h"

#include "batch/report/Html.h"
#include "db/TextCodec.h"
#include "recount/journal/Journal.h"
#include "recount/numbers/Quantity.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vornel::batch {
namespace {

using recount::Quantity;
// The heading in writeDriftHtml spells out 20 in both languages, so a new limit has to be changed
// there too.
constexpr size_t kTopProducts = 20;

// Negates by subtracting from a default Quantity, which serves as zero here: -2.5 gives 0 - (-2.5)
// = 2.5.
Quantity absolute(const Quantity& q) { return q < Quantity() ? Quantity() - q : q; }

// A value's difference as an exact quantity; none when it is null. STD_COST is money, not
// stock, and stays out of the quantity totals.
std::optional<Quantity> quantityDifference(const recount::Drift& d) {
    // totalsOf still counts such a value and adds zero for it, so a product that differs only in
    // STD_COST shows 1 value and a sum of 0.
    if (!d.difference || d.column == "STD_COST") return std::nullopt;
    return Quantity::parse(*d.difference);
}

// The id is converted before shownId sees it. Without a name the id stands alone, with no trailing
// space.
std::string idAndName(const std::string& big5Id, const std::string& big5Name) {
    std::string text = shownId(db::utf8FromBig5(big5Id));
    if (!big5Name.empty()) text += " " + db::utf8FromBig5(big5Name);
    return text;
}

// Good only for a bar's length: callers pass the exact text beside it, so rounding to double never
// reaches a printed figure. std::stod throws when the text does not start with a number.
double drawn(const Quantity& q) { return std::stod(q.text()); }

// `values` also counts the drifts that add nothing to `absolute`, so it can be above zero while
// the sum is zero.
struct Tally {
    size_t values = 0;
    Quantity absolute;
};

// The same drifts summed along three groupings. The vectors keep an order the maps would lose, and
// each id in productOrder is also a key of byProduct, which writeTopProducts relies on when it
// calls at().
struct Totals {
    std::map<std::pair<std::string, std::string>, Tally> byColumn; // table, column
    std::vector<std::pair<std::string, Tally>> byWarehouse;         // Big5 id, in list order
    std::map<std::string, Tally> byProduct;                         // Big5 id
    std::vector<std::string> productOrder;                          // first seen
};

// A drift counts once by column and once by product, but by warehouse only when it has a stock id.
// A balance off by -3 and its PRODUCT row off by -3 give the product 2 values and a sum of 6, and
// the warehouse 1 value and 3.
Totals totalsOf(const recount::DriftReport& report, const recount::DisplayNames& names) {
    Totals t;
    std::map<std::string, size_t> warehouseIndex;
    // Seeding the listed warehouses first gives those without drift a zero bar and fixes the
    // order. The map holds positions, not pointers, because the vector may move its elements as it
    // grows.
    for (const auto& [id, name] : names.warehouses()) {
        warehouseIndex.emplace(id, t.byWarehouse.size());
        t.byWarehouse.emplace_back(id, Tally{});
    }
    for (const recount::Drift& d : report.drifts) {
        const Quantity diff = absolute(quantityDifference(d).value_or(Quantity()));
        Tally& column = t.byColumn[{d.stockId ? "STORE_QTY" : "PRODUCT", d.column}];
        ++column.values;
        column.absolute = column.absolute + diff;
        if (d.stockId) {
            // A balance row of a warehouse the list lacks still gets its bar.
            auto [it, added] = warehouseIndex.emplace(*d.stockId, t.byWarehouse.size());
            // The index was taken from the size before this append, so it points at the new
            // element: with 3 warehouses present it is 3. The reference below is taken only
            // afterwards, since appending can invalidate references.
            if (added) t.byWarehouse.emplace_back(*d.stockId, Tally{});
            Tally& w = t.byWarehouse[it->second].second;
            ++w.values;
            w.absolute = w.absolute + diff;
        }
        // `first` is true only when the product was not yet in the map, which keeps productOrder
        // free of duplicates.
        auto [product, first] = t.byProduct.try_emplace(d.product);
        if (first) t.productOrder.push_back(d.product);
        ++product->second.values;
        product->second.absolute = product->second.absolute + diff;
    }
    return t;
}

// The label goes out as markup, so it must come ready from html::label or the like. The value is
// escaped here and must be plain text; markup in it would show as literal tags.
void fact(std::ostream& out, const std::string& labelHtml, const std::string& valueText) {
    out << "<dt>" << labelHtml << "</dt><dd>" << html::escape(valueText) << "</dd>\n";
}

// The report's counts are shared by both kinds of page: rowsDiffering and the number of drifts
// read as differences for a check and as changes for a correction.
void writeFacts(std::ostream& out, const DriftPageFacts& facts, const recount::DriftReport& report) {
    const bool check = facts.kind == DriftPageFacts::Kind::Check;
    out << "<dl class=\"facts\">\n";
    fact(out, html::label("資料庫", "Database"), facts.database);
    fact(out, html::label("時間", "Time"), facts.time);
    fact(out, html::label("版本", "Version"), "vornel-batch " + facts.version);
    std::string mode = check ? "檢查 check (read-only)" : "現有數校正 correction";
    mode += facts.product ? ", 單一商品 one product: " + db::utf8FromBig5(*facts.product) : ", 全部商品 all products";
    fact(out, html::label("模式", "Mode"), mode);
    if (check) {
        fact(out, html::label("比對列數", "Rows compared"),
             std::to_string(report.rowsCompared()) + " (" + std::to_string(report.balanceRowsCompared) +
                 " STORE_QTY, " + std::to_string(report.productRowsCompared) + " PRODUCT)");
        fact(out, html::label("差異列數", "Rows differing"), std::to_string(report.rowsDiffering));
        fact(out, html::label("差異值數", "Values differing"), std::to_string(report.drifts.size()));
    } else {
        fact(out, html::label("完成", "Completed"), facts.completed ? "是 yes" : "否 no (stopped; see the journal)");
        fact(out, html::label("變更列數", "Rows changed"), std::to_string(report.rowsDiffering));
        fact(out, html::label("變更值數", "Values changed"), std::to_string(report.drifts.size()));
        fact(out, html::label("刪除報廢行", "Scrap lines deleted"), std::to_string(facts.rowsDeleted));
        // With an empty journal path the row is left out rather than shown blank.
        if (!facts.journal.empty()) fact(out, html::label("變更日誌", "Journal"), facts.journal);
    }
    out << "</dl>\n";
}

// The flags line up with the headings and are true for the columns that hold number cells. Rows
// follow the map's key order, so PRODUCT columns come before those of STORE_QTY.
void writeColumnTotals(std::ostream& out, const Totals& t) {
    html::Table table{{html::label("表", "Table"), html::label("欄位", "Column"), html::label("值數", "Values"),
                       html::label("絕對差異合計", "Sum of absolute differences")},
                      {false, false, true, true},
                      {}};
    // STD_COST gets a dash because its differences were never added; the tally's 0 would read as a
    // sum.
    for (const auto& [where, tally] : t.byColumn)
        table.rows.push_back({html::textCell(where.first), html::textCell(where.second),
                              html::numberCell(std::to_string(tally.values)),
                              where.second == "STD_COST" ? html::textCell("—") : html::numberCell(tally.absolute.text())});
    html::sortableTable(out, "totals", table);
}

// Both charts are filled in one loop, so a warehouse has the same place in each. A tall bar in the
// first beside a short one in the second means many small differences.
void writeWarehouseCharts(std::ostream& out, const Totals& t, const recount::DisplayNames& names) {
    std::vector<html::Bar> values, quantities;
    for (const auto& [id, tally] : t.byWarehouse) {
        const std::string label = idAndName(id, names.warehouse(id));
        values.push_back({label, static_cast<double>(tally.values), std::to_string(tally.values)});
        quantities.push_back({label, drawn(tally.absolute), tally.absolute.text()});
    }
    html::barChart(out, "warehouse-values", html::label("各倉差異值數", "Values differing per warehouse"), values);
    html::barChart(out, "warehouse-quantity",
                   html::label("各倉絕對差異數量", "Absolute quantity difference per warehouse"), quantities);
}

void writeTopProducts(std::ostream& out, const Totals& t, const recount::DisplayNames& names) {
    std::vector<std::string> top = t.productOrder;
    // The sort is stable, so equal sums keep the order in which the report first names them: sums
    // of 5, 8 and 5 come out as second, first, third.
    std::stable_sort(top.begin(), top.end(), [&](const std::string& a, const std::string& b) {
        return t.byProduct.at(a).absolute > t.byProduct.at(b).absolute;
    });
    // Only ever shortens. Resizing a shorter list would pad it with empty ids, and at() below
    // would throw on them.
    if (top.size() > kTopProducts) top.resize(kTopProducts);
    std::vector<html::Bar> bars;
    html::Table table{{"#", html::label("商品", "Product"), html::label("品名", "Name"), html::label("值數", "Values"),
                       html::label("絕對差異合計", "Sum of absolute differences")},
                      {true, false, false, true, true},
                      {}};
    for (size_t i = 0; i < top.size(); ++i) {
        const Tally& tally = t.byProduct.at(top[i]);
        // Still Big5: idAndName converts it for the bar, and the table cell converts it
        // separately.
        const std::string name = names.product(top[i]);
        bars.push_back({idAndName(top[i], name), drawn(tally.absolute), tally.absolute.text()});
        table.rows.push_back({html::numberCell(std::to_string(i + 1)), html::textCell(shownId(db::utf8FromBig5(top[i]))),
                              html::textCell(db::utf8FromBig5(name)), html::numberCell(std::to_string(tally.values)),
                              html::numberCell(tally.absolute.text())});
    }
    html::barChart(out, "top-products",
                   html::label("絕對差異最大的商品", "Products with the largest absolute difference") +
                       " <span class=\"en\">(STORE_QTY + PRODUCT quantities)</span>",
                   bars);
    html::sortableTable(out, "top-products-table", table);
}

// A null prints as a word but carries an empty sort key.
std::string valueCell(const db::Value& v) { return v ? html::numberCell(*v) : "<td class=\"num\" data-sort=\"\">null</td>"; }

// One row per drift, in the report's order and without a limit. A check and a correction share the
// cells; only the headings of the stored and recomputed values change.
void writeAllValues(std::ostream& out, const recount::DriftReport& report, const recount::DisplayNames& names,
                    bool check) {
    html::Table table{{html::label("商品", "Product"), html::label("品名", "Name"), html::label("倉號", "Warehouse"),
                       html::label("倉名", "Warehouse name"), html::label("欄位", "Column"),
                       check ? html::label("存放值", "Stored") : html::label("原值", "Before"),
                       check ? html::label("重算值", "Recomputed") : html::label("寫入值", "Written"),
                       html::label("差異", "Difference")},
                      {false, false, false, false, false, true, true, true},
                      {}};
    table.rows.reserve(report.drifts.size());
    for (const recount::Drift& d : report.drifts) {
        // A drift without a stock id belongs to the product's own row, so it shows "(PRODUCT)" and
        // an empty warehouse name.
        table.rows.push_back(
            {html::textCell(shownId(db::utf8FromBig5(d.product))), html::textCell(db::utf8FromBig5(names.product(d.product))),
             d.stockId ? html::textCell(shownId(db::utf8FromBig5(*d.stockId))) : html::textCell("(PRODUCT)"),
             html::textCell(d.stockId ? db::utf8FromBig5(names.warehouse(*d.stockId)) : std::string()),
             html::textCell(d.column), valueCell(d.stored), valueCell(d.recomputed), valueCell(d.difference)});
    }
    html::sortableTable(out, "all-values", table);
}

} // namespace

// `page` is a local that lives until the function returns, by the early return too, so the
// sections are written during its lifetime.
void writeDriftHtml(std::ostream& out, const DriftPageFacts& facts, const recount::DriftReport& report,
                    const recount::DisplayNames& names) {
    const bool check = facts.kind == DriftPageFacts::Kind::Check;
    const Totals totals = totalsOf(report, names);
    html::Page page(out, check ? "Vornel 庫存差異報告 drift report" : "Vornel 校正報告 correction report");
    out << "<h1>" << (check ? html::label("庫存差異報告", "Stock drift report") : html::label("現有數校正報告", "Correction report"))
        << "</h1>\n";
    writeFacts(out, facts, report);
    if (report.drifts.empty()) {
        out << "<p class=\"none\">" << (check ? html::label("無差異", "No drift: every stored value matches its documents")
                                              : html::label("無變更", "Nothing changed"))
            << "</p>\n";
    } else {
        out << "<h2>" << html::label("合計", "Totals") << "</h2>\n";
        writeColumnTotals(out, totals);
    }
    // Drawn even without drift: totalsOf has already entered the listed warehouses, so they appear
    // with zero bars.
    out << "<h2>" << html::label("各倉", "Per warehouse") << "</h2>\n";
    writeWarehouseCharts(out, totals, names);
    // Without drifts the product ranking and the value table would have no rows, so the page ends
    // with the warehouse charts.
    if (report.drifts.empty()) return;
    out << "<h2>" << html::label("前 20 項商品", "Top 20 products") << "</h2>\n";
    writeTopProducts(out, totals, names);
    out << "<h2>" << html::label("全部差異", check ? "Every value that differs" : "Every value changed") << "</h2>\n";
    writeAllValues(out, report, names, check);
}

// A product can drift in several rows and columns; the set asks for its name once.
recount::DisplayNames namesFor(db::SqlConnection& connection, const recount::DriftReport& report) {
    std::set<std::string> products;
    for (const recount::Drift& d : report.drifts) products.insert(d.product);
    return recount::readDisplayNames(connection, products);
}

// Leaves `completed`, `journal` and `rowsDeleted` at their defaults. For a correction the caller
// sets them afterwards, or the page reports a completed run with 0 scrap lines deleted and no
// journal.
DriftPageFacts pageFacts(const db::SqlConnection& connection, DriftPageFacts::Kind kind,
                         const std::optional<std::string>& product) {
    DriftPageFacts facts;
    facts.kind = kind;
    // Only this one key of the connection's parameters is copied into the page; when it is absent
    // the text is empty.
    facts.database = connection.params().get("Database").value_or("");
    facts.time = recount::journalTimeNow();
    facts.version = VORNEL_VERSION;
    facts.product = product;
    return facts;
}

} // namespace vornel::batch
