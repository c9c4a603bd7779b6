/*
 * Renders the page that compares the stores, one table row each. writeOverviewHtml expects rows
 * already passed through settleOverview, because it takes their states and order as they are. It
 * writes the facts first, then builds each row cell by cell with the helpers, which return
 * complete td elements, and gives the whole table to html::sortableTable. Figures that do not
 * exist become empty cells, so that a row keeps its columns.
 */
#include "batch/report/HistoryFormat.h"

#include "batch/report/StoreName.h"
#include "batch/report/Html.h"
#include "batch/report/HtmlTrendChart.h"

#include <algorithm>

namespace vornel::batch {
namespace {

// The Chinese text starts as the one for Clean and is replaced for the other states; the English
// comes from stateName, so page and notes use the same words. A new state needs a case in both
// functions.
std::string stateLabel(StoreState state) {
    const char* chinese = "相符";
    switch (state) {
    case StoreState::NoReadableReport: chinese = "沒有可讀的報告"; break;
    case StoreState::LatestMissing: chinese = "缺最近一夜的報告"; break;
    case StoreState::LatestUnreadable: chinese = "最新報告無法讀取"; break;
    case StoreState::Drift: chinese = "不符"; break;
    case StoreState::Clean: break;
    }
    return html::label(chinese, stateName(state));
}

// The sort key is empty rather than 0, so that a missing figure is not passed off as a store
// without drift.
std::string emptyCell() { return "<td class=\"num\" data-sort=\"\"></td>"; }

// For nights with 2, 7 and 4 differing values the title says at most 7, the latest 4, and the sort
// key is 4 - 2 = 2. A single night gives the key 0 and a title without an end date.
std::string trendCell(const StoreOverview& row) {
    if (row.trend.empty()) return emptyCell();
    std::vector<double> values;
    long long most = 0;
    for (const NightTotal& night : row.trend) {
        values.push_back(double(night.total.values));
        most = std::max(most, night.total.values);
    }
    const NightTotal &first = row.trend.front(), &last = row.trend.back();
    const std::string title = "values differing, " + first.date + (row.trend.size() > 1 ? " to " + last.date : "") +
                              ": at most " + std::to_string(most) + ", the latest " +
                              std::to_string(last.total.values);
    // Sorted by how much it rose over the nights drawn.
    return "<td class=\"num\" data-sort=\"" + std::to_string(last.total.values - first.total.values) + "\">" +
           html::sparkline(values, title) + "</td>";
}

// Falls back to the bare name when the pages are not written beside this one, or when
// storePageName refuses the name; the row is shown either way.
std::string storeCell(const std::string& store, bool linked) {
    const std::optional<std::string> page = linked ? storePageName(store) : std::nullopt;
    if (!page) return html::textCell(store);
    return "<td><a href=\"./" + html::escape(*page) + "\">" + html::escape(store) + "</a></td>";
}

std::string storesText(const std::vector<StoreOverview>& rows) {
    size_t problems = 0, drift = 0, clean = 0;
    // The conditional yields the counter itself, which is then incremented. The three states
    // besides drift and clean all go to problems, so the counts add up to the rows: 10 stores with
    // 2 drifting and 7 clean leave 1 to look at.
    for (const StoreOverview& row : rows)
        (row.state == StoreState::Drift ? drift : row.state == StoreState::Clean ? clean : problems)++;
    return std::to_string(rows.size()) + " (" + html::label("需查看 " + std::to_string(problems), std::to_string(problems) + " to look at") +
           ", " + html::label("不符 " + std::to_string(drift), std::to_string(drift) + " with drift") + ", " +
           html::label("相符 " + std::to_string(clean), std::to_string(clean) + " clean") + ")";
}

} // namespace

// The link in the overview is built from this name, so a page has to be saved under the same one
// to be reached.
std::optional<std::string> storePageName(const std::string& store) {
    if (!isStoreName(store)) return std::nullopt;
    return store + "-history.html";
}

void writeOverviewHtml(std::ostream& out, const HistoryPageFacts& facts, const std::vector<StoreOverview>& rows) {
    html::Page page(out, "Vornel 漂移總覽 Drift overview");
    out << "<h1>" << html::label("各店庫存漂移總覽", "Stock drift across the stores") << "</h1>\n";
    // Worked out from the same rows as in settleOverview, so the notes below measure a missing
    // night against the one the states were settled by.
    const std::string latest = latestNight(rows);
    out << "<dl class=\"facts\">\n<dt>" << html::label("資料夾", "Folder") << "</dt><dd>"
        << html::escape(facts.folder.string()) << "</dd>\n";
    // Without rows there is no latest night to name, so the folder is the only fact.
    if (!rows.empty())
        out << "<dt>" << html::label("最近一夜", "Latest night") << "</dt><dd>" << html::escape(latest) << "</dd>\n<dt>"
            << html::label("門市", "Stores") << "</dt><dd>" << storesText(rows) << "</dd>\n<dt>"
            << html::label("趨勢", "Trend") << "</dt><dd>"
            << html::label("最近 " + std::to_string(kTrendNights) + " 個有報告之夜的不符數值",
                           "values differing in the last " + std::to_string(kTrendNights) + " nights with a report")
            << "</dd>\n<dt>" << html::label("重複漂移", "Recurring") << "</dt><dd>"
            << html::label("最近 " + std::to_string(facts.recurrence.ofLast) + " 夜中至少 " +
                               std::to_string(facts.recurrence.nights) + " 夜不符的商品數",
                           "products differing in at least " + std::to_string(facts.recurrence.nights) +
                               " of the last " + std::to_string(facts.recurrence.ofLast) + " nights")
            << "</dd>\n";
    out << "</dl>\n";
    // Leaves without a table; the Page destructor still closes the document.
    if (rows.empty()) {
        out << "<p>" << html::label("沒有檢查報告", "No check reports") << " (NAME-YYYYMMDD.json)</p>\n";
        return;
    }
    if (!facts.pagesBeside)
        out << "<p>" << html::label("各店詳細頁：以 --pages DIR 寫出，或以 --store NAME 顯示",
                                    "Each store's own page: written by --pages DIR, shown by --store NAME")
            << "</p>\n";
    html::Table table;
    // Ten columns. sortableTable writes the cells as they come without checking their number, so
    // the loop below must push ten per row in this order. The style rules further down also count
    // on State being second and Note last.
    table.headers = {html::label("門市", "Store"),
                     html::label("狀態", "State"),
                     html::label("最近一夜", "Latest night"),
                     html::label("不符數值", "Values differing"),
                     html::label("差異絕對值合計", "Sum of |difference|"),
                     html::label("數值增減", "Values: change"),
                     html::label("合計增減", "Sum: change"),
                     html::label("趨勢", "Trend"),
                     html::label("重複漂移商品", "Recurring products"),
                     html::label("說明", "Note")};
    table.numeric = {false, false, false, true, true, true, true, true, true, false};
    for (const StoreOverview& row : rows) {
        // The state's sort key is its enum number, 0 for no readable report up to 4 for clean, so
        // ordering the column follows severity and not the wording.
        std::vector<std::string> cells{storeCell(row.store, facts.pagesBeside),
                                       "<td data-sort=\"" + std::to_string(int(row.state)) + "\">" +
                                           stateLabel(row.state) + "</td>"};
        // Both branches push three cells: date, values and sum.
        if (row.latest) {
            cells.push_back(html::textCell(row.latest->date));
            cells.push_back(html::numberCell(std::to_string(row.latest->total.values)));
            cells.push_back(html::numberCell(shownText(row.latest->total.absolute)));
        } else {
            cells.insert(cells.end(), {html::textCell(""), emptyCell(), emptyCell()});
        }
        if (row.latest && row.previous) {
            // The change is signed, latest minus previous: 12 values after 9 show "+3" with the
            // sort key 3, and 9 after 12 show "-3".
            const long long values = row.latest->total.values - row.previous->total.values;
            const recount::Quantity sum = row.latest->total.absolute - row.previous->total.absolute;
            // Ends with the bracket that closes the opening td tag of both change cells. The title
            // names the night compared with, since it need not be the day before.
            const std::string against = " title=\"" + html::escape("against " + row.previous->date) + "\">";
            cells.push_back("<td class=\"num\" data-sort=\"" + std::to_string(values) + "\"" + against +
                            changeText(values) + "</td>");
            // Sorts by the exact text of the difference, while the reader sees the shown form with
            // its sign.
            cells.push_back("<td class=\"num\" data-sort=\"" + html::escape(sum.text()) + "\"" + against +
                            html::escape(changeText(sum)) + "</td>");
        } else {
            cells.insert(cells.end(), {emptyCell(), emptyCell()});
        }
        cells.push_back(trendCell(row));
        cells.push_back(html::numberCell(std::to_string(row.recurring)));
        cells.push_back(html::textCell(stateNote(row, latest)));
        table.rows.push_back(std::move(cells));
    }
    // A row a line: names, dates and figures are not broken, the note is.
    out << "<style>#stores td { white-space: nowrap; } #stores td:nth-child(2), #stores td:last-child { white-space: normal; } #stores td:nth-child(2) { min-width: 8em; } #stores td:last-child { min-width: 14em; }</style>\n";
    // The id "stores" is what the style rules above select by, so the two must change together.
    html::sortableTable(out, "stores", table);
}

} // namespace vornel::batch
