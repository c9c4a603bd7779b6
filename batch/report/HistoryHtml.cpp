/*
 * Renders one store's drift history as an HTML page: facts on top, then charts, then tables.
 * writeStoreHtml drives it: it opens the html::Page, gathers the nights into arrays of dates,
 * counts and sums, and hands the stream, an element id and the store to the helpers, which write
 * their part at once, so call order is page order. The nights are taken as oldest first, with
 * back() as the latest one. Charts draw from rounded doubles while the text beside them comes from
 * the exact quantities. Helpers that look at the latest night run only after the check that a
 * night exists.
 */
#include "batch/report/HistoryFormat.h"

#include "batch/report/Html.h"
#include "batch/report/Plural.h"
#include "batch/report/HtmlTrendChart.h"
#include "recount/numbers/NumberText.h"

#include <algorithm>
#include <map>

namespace vornel::batch {
namespace {

// Lines for this many warehouses, the largest drift first.
constexpr size_t kWarehouseLines = 8;
// The page stays small when a whole assortment drifts every night; text and JSON list all.
constexpr size_t kRecurringRows = 50;
// Plain text in both languages, for chart labels; html::label would put span tags into them.
constexpr const char* kMaster = "商品主檔 Product master";

// Only drawn: the exact figure is shown beside it.
double drawn(const recount::Quantity& q) { return recount::numberFromText(q.text()); }

// Returns finished markup, for cells written as they are. A place without a warehouse stands for
// the product master.
std::string placeHtml(const Place& place) {
    return place.warehouse ? html::escape(idText(*place.warehouse)) : html::label("商品主檔", "Product master");
}

// The plain-text twin of placeHtml: barChart escapes its labels itself, so markup given to it
// would show as visible tags.
std::string placeName(const Place& place) { return place.warehouse ? idText(*place.warehouse) : kMaster; }

std::string sumLabel() { return html::label("差異絕對值合計", "Sum of |difference|"); }

// Writes terms and texts unescaped because both may hold label markup; the caller has to escape
// file paths, dates and other data before adding them.
void factList(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& items) {
    out << "<dl class=\"facts\">\n";
    for (const auto& [term, text] : items) out << "<dt>" << term << "</dt><dd>" << text << "</dd>\n";
    out << "</dl>\n";
}

// Per warehouse a line of its drift per night, so a warehouse that starts drifting shows.
void warehouseChart(std::ostream& out, const std::string& id, const StoreHistory& store,
                    const std::vector<std::string>& dates) {
    // Both maps get the same keys in the loop below, so the lookups while sorting and building the
    // series find an existing entry.
    std::map<Place, std::vector<double>> lines;
    // A warehouse's drift added up over the nights; it serves to rank the lines and is not shown.
    std::map<Place, double> weight;
    for (size_t i = 0; i < store.nights.size(); ++i)
        for (const auto& [place, sum] : store.nights[i].byPlace) {
            // Sizing the line to all nights fills those without an entry for this place with 0:
            // with three nights and drift in the second alone, the line is 0, x, 0. On later
            // nights the resize changes nothing. The index i is shared with dates, so dates must
            // hold one entry per night in the same order, or the write would land outside the
            // line.
            auto& line = lines[place];
            line.resize(dates.size());
            line[i] = drawn(sum.absolute);
            weight[place] += line[i] + 1e-9; // a warehouse with null differences only still counts
        }
    // Without a place in any night no chart is written at all.
    if (lines.empty()) return;
    std::vector<Place> places;
    for (const auto& [place, line] : lines) places.push_back(place);
    // Stable, so that warehouses of equal weight keep the map's order and the page comes out the
    // same for the same history.
    std::stable_sort(places.begin(), places.end(), [&](const Place& a, const Place& b) { return weight[a] > weight[b]; });
    std::vector<html::Series> series;
    for (size_t k = 0; k < places.size() && k < kWarehouseLines; ++k)
        series.push_back({placeName(places[k]), lines[places[k]]});
    std::string caption = html::label("各倉每夜差異絕對值合計", "Sum of |difference| per warehouse and night");
    // The rest are not drawn: taken together they would flatten the lines that are.
    if (places.size() > kWarehouseLines) {
        // With 11 warehouses 8 lines are drawn and the caption names the other 3. The subtraction
        // is on unsigned sizes and relies on the condition above.
        const std::string rest = std::to_string(places.size() - kWarehouseLines);
        caption += " (" + html::label("另 " + rest + " 倉未畫出，見下表", rest + " more warehouses in the table below") + ")";
    }
    html::nightSeriesChart(out, id, caption, dates, series);
}

// One bar per place in the night's byPlace, in that order. The bar's length comes from the double,
// its text from the exact sum followed by the number of differing values in brackets.
void latestNightChart(std::ostream& out, const std::string& id, const CheckNight& latest) {
    std::vector<html::Bar> bars;
    for (const auto& [place, sum] : latest.byPlace)
        bars.push_back({placeName(place), drawn(sum.absolute),
                        shownText(sum.absolute) + " (" + std::to_string(sum.values) + ")"});
    // barChart writes the caption unescaped, so the date is escaped here while the label brings
    // its own markup.
    html::barChart(out, id,
                   html::label("最近一夜各倉差異絕對值合計（不符數值）", "Latest night per warehouse: sum of |difference| (values)") +
                       " " + html::escape(latest.date),
                   bars);
}

void recurringTable(std::ostream& out, const std::string& id, const StoreHistory& store, Recurrence recurrence) {
    // The nights really read, which can be fewer than recurrence.ofLast; the pattern and the "n /
    // recent" column are measured against this number.
    const size_t recent = store.recentDates.size();
    out << "<h3>" << html::label("重複漂移的商品", "Products that drift again and again") << "</h3>\n<p>"
        << html::label("最近 " + std::to_string(recurrence.ofLast) + " 夜中至少 " + std::to_string(recurrence.nights) +
                           " 夜不符",
                       "differing in at least " + std::to_string(recurrence.nights) + " of the last " +
                           std::to_string(recurrence.ofLast) + " nights");
    // No bracket without dates, a single date without a dash, and the number of nights read when
    // it falls short: with ofLast 7 and 5 nights read the reader sees that the window is not full.
    if (recent > 0)
        out << " (" << html::escape(store.recentDates.front())
            << (recent > 1 ? " – " + html::escape(store.recentDates.back()) : "")
            << (recent < size_t(recurrence.ofLast)
                    ? ", " + counted(recent, "night") + " read"
                    : "")
            << ")";
    out << "</p>\n";
    // The heading and the rule stay on the page even when nothing meets it, so that "none" can be
    // understood.
    if (store.recurring.empty()) {
        out << "<p class=\"none\">" << html::label("沒有", "None") << "</p>\n";
        return;
    }
    html::Table table;
    table.headers = {html::label("商品", "Product"), html::label("不符夜數", "Nights differing"),
                     html::label("分佈（x：不符）", "Pattern (x: differs)"),
                     html::label("最近不符之夜", "Last night differing"), html::label("不符數值", "Values"), sumLabel(),
                     html::label("倉庫", "Warehouses")};
    // Matched to the headers by position; sortableTable uses it to align the header cells, so a
    // new column needs its flag at the same index.
    table.numeric = {false, true, false, false, true, true, false};
    // Rows are taken from the front, so the order of store.recurring decides which ones are left
    // out. With 73 products the text says the first 50 of 73, 23 more not listed.
    if (store.recurring.size() > kRecurringRows) {
        const std::string all = std::to_string(store.recurring.size());
        const std::string rest = std::to_string(store.recurring.size() - kRecurringRows);
        out << "<p class=\"rest\">"
            << html::label("只列出前 " + std::to_string(kRecurringRows) + " 項，共 " + all + " 項，另 " + rest + " 項未列出",
                           "the first " + std::to_string(kRecurringRows) + " of " + all + ", " + rest +
                               " more not listed; --format text or json lists all")
            << "</p>\n";
    }
    for (size_t i = 0; i < store.recurring.size() && i < kRecurringRows; ++i) {
        const RecurringProduct& p = store.recurring[i];
        std::string pattern, places;
        // One character per entry of drifted, in its order: true, false, true becomes "x.x".
        for (bool d : p.drifted) pattern += d ? 'x' : '.';
        // Holds label markup for the product master, so the cell below is built by hand; textCell
        // would escape the tags.
        for (const Place& place : p.places) places += (places.empty() ? "" : ", ") + placeHtml(place);
        // The nights cell shows "4 / 5" but carries the bare 4 in data-sort, so that the column
        // can be ordered as a number.
        table.rows.push_back({html::textCell(idText(p.product)),
                              "<td class=\"num\" data-sort=\"" + std::to_string(p.nights) + "\">" +
                                  std::to_string(p.nights) + " / " + std::to_string(recent) + "</td>",
                              "<td><code>" + pattern + "</code></td>", html::textCell(p.lastDate),
                              html::numberCell(std::to_string(p.last.values)), html::numberCell(shownText(p.last.absolute)),
                              "<td>" + places + "</td>"});
    }
    html::sortableTable(out, id, table);
}

void warehouseTable(std::ostream& out, const std::string& id, const StoreHistory& store) {
    struct Row {
        int nights = 0;
        // Keeps its default value for a warehouse that has no entry in the latest night.
        DriftSum latest;
        recount::Quantity largest;
        // While empty, no night has been taken yet for this warehouse.
        std::string largestDate;
    };
    std::map<Place, Row> rows;
    for (const CheckNight& night : store.nights)
        for (const auto& [place, sum] : night.byPlace) {
            Row& row = rows[place];
            // Counts the nights that list the place, even when the sum is zero.
            ++row.nights;
            // The empty date lets the first night in even with a sum of zero. The strict
            // comparison keeps the earlier night on a tie: sums of 5, 8, 8 name the second night.
            if (row.largestDate.empty() || sum.absolute > row.largest) {
                row.largest = sum.absolute;
                row.largestDate = night.date;
            }
        }
    // Needs at least one night, which writeStoreHtml checks before the call. The loop above has
    // visited this night too, so no new row is created here.
    for (const auto& [place, sum] : store.nights.back().byPlace) rows[place].latest = sum;
    out << "<h3>" << html::label("各倉", "Per warehouse") << "</h3>\n";
    if (rows.empty()) {
        out << "<p class=\"none\">" << html::label("沒有任何一夜不符", "No night with drift") << "</p>\n";
        return;
    }
    html::Table table;
    table.headers = {html::label("倉庫", "Warehouse"), html::label("不符夜數", "Nights differing"),
                     html::label("最近一夜不符數值", "Latest night: values"),
                     html::label("最近一夜差異絕對值合計", "Latest night: sum of |difference|"),
                     html::label("最大一夜合計", "Largest night's sum"), html::label("該夜", "That night")};
    table.numeric = {false, true, true, true, true, false};
    // Rows start in the map's order of places, not by size of drift.
    for (const auto& [place, row] : rows)
        table.rows.push_back({"<td>" + placeHtml(place) + "</td>", html::numberCell(std::to_string(row.nights)),
                              html::numberCell(std::to_string(row.latest.values)),
                              html::numberCell(shownText(row.latest.absolute)), html::numberCell(shownText(row.largest)),
                              html::textCell(row.largestDate)});
    html::sortableTable(out, id, table);
}

// Shows file names without their path; the folder is already among the facts at the top.
void nightsTable(std::ostream& out, const std::string& id, const StoreHistory& store) {
    out << "<h3>" << html::label("每夜", "Per night") << "</h3>\n";
    html::Table table;
    table.headers = {html::label("日期", "Night"), html::label("比對列數", "Rows compared"),
                     html::label("不符數值", "Values differing"), sumLabel(), html::label("檔案", "File")};
    table.numeric = {false, true, true, true, false};
    // Newest first: the night one opens the page for.
    for (auto night = store.nights.rbegin(); night != store.nights.rend(); ++night)
        table.rows.push_back({html::textCell(night->date), html::numberCell(std::to_string(night->rowsCompared)),
                              html::numberCell(std::to_string(night->total.values)),
                              html::numberCell(shownText(night->total.absolute)),
                              html::textCell(night->file.filename().string())});
    html::sortableTable(out, id, table);
}

// Lists the reasons as well, which is all that explains the page when no report could be read.
void skippedTable(std::ostream& out, const std::string& id, const std::vector<SkippedReport>& skipped) {
    out << "<h3>" << html::label("略過的檔案", "Files skipped") << "</h3>\n";
    html::Table table;
    table.headers = {html::label("日期", "Night"), html::label("檔案", "File"), html::label("原因", "Reason")};
    for (const SkippedReport& s : skipped)
        table.rows.push_back({html::textCell(s.date), html::textCell(s.file.filename().string()), html::textCell(s.reason)});
    html::sortableTable(out, id, table);
}

} // namespace

void writeStoreHtml(std::ostream& out, const HistoryPageFacts& facts, const StoreHistory& store) {
    // Must live until the last line is written: its constructor writes the head and opens the
    // body, its destructor adds the sort script and the closing tags, on an early return too. It
    // escapes the title itself.
    html::Page page(out, "Vornel 漂移歷史 Drift history " + store.store);
    if (facts.pagesBeside)
        out << "<p><a href=\"./index.html\">" << html::label("← 各店總覽", "← All stores") << "</a></p>\n";
    out << "<h1>" << html::label("門市", "Store") << " " << html::escape(store.store) << ": "
        << html::label("庫存漂移歷史", "stock drift history") << "</h1>\n";
    std::vector<std::pair<std::string, std::string>> items{{html::label("資料夾", "Folder"), html::escape(facts.folder.string())}};
    const size_t n = store.nights.size();
    if (n > 0) {
        const CheckNight& latest = store.nights.back();
        items.push_back({html::label("夜數", "Nights"),
                         std::to_string(n) + " (" + html::escape(store.nights.front().date) +
                             (n > 1 ? " – " + html::escape(latest.date) : "") + ")"});
        items.push_back({html::label("最近一夜", "Latest night"),
                         html::escape(latest.date) + ": " + std::to_string(latest.total.values) + " " +
                             html::label("不符數值", "values differing") + ", " + sumLabel() + " " +
                             html::escape(shownText(latest.total.absolute))});
    }
    // Dates are compared as text. A newest report later than the last counted night means that it
    // was left out, and the fact warns that "latest night" is not the newest file. Without any
    // counted night the comparison is with an empty string, so a report date that is not empty is
    // shown.
    if (store.latestReport > (n > 0 ? store.nights.back().date : std::string()))
        items.push_back({html::label("最新報告", "Newest report"),
                         html::escape(store.latestReport) + ": " + html::label("無法計入", "could not be counted")});
    if (store.olderReports > 0)
        items.push_back({html::label("較早的報告", "Older reports"),
                         html::label("另有 " + std::to_string(store.olderReports) + " 個較早的檔案未讀（--nights）",
                                     counted(long(store.olderReports), "older file") + " not read (--nights)")});
    factList(out, items);
    // The charts and tables below use front() and back() of the nights, which is undefined on an
    // empty vector.
    if (n == 0) {
        out << "<p>" << html::label("沒有可讀的報告", "No report could be read") << "</p>\n";
    } else {
        const CheckNight& latest = store.nights.back();
        // Filled in one pass, so index i means the same night in dates, values, sums and
        // store.nights; the charts rely on that.
        std::vector<std::string> dates;
        std::vector<html::NightValue> values, sums;
        for (const CheckNight& night : store.nights) {
            dates.push_back(night.date);
            values.push_back({double(night.total.values), std::to_string(night.total.values)});
            sums.push_back({drawn(night.total.absolute), shownText(night.total.absolute)});
        }
        html::nightBarChart(out, "values", html::label("每夜不符數值", "Values differing per night"), dates, values);
        html::nightLineChart(out, "sums", html::label("每夜差異絕對值合計", "Sum of |difference| per night"), dates, sums);
        warehouseChart(out, "warehouses", store, dates);
        // Without this case barChart would draw an empty frame 24 pixels high, one row and its
        // margin, which says nothing to the reader.
        if (latest.byPlace.empty())
            out << "<p class=\"none\">" << html::label("最近一夜沒有不符", "No drift in the latest night") << "</p>\n";
        else
            latestNightChart(out, "latest", latest);
        recurringTable(out, "recurring", store, facts.recurrence);
        warehouseTable(out, "per-warehouse", store);
        nightsTable(out, "nights", store);
    }
    // Outside the branch above, so that skipped files are listed for a store without a single
    // counted night as well.
    if (!store.skipped.empty()) skippedTable(out, "skipped-files", store.skipped);
}

} // namespace vornel::batch
