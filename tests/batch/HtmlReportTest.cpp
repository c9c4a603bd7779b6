/*
 * Runs the batch program on a drifted test database and compares the HTML page with independent
 * evidence. For a check that evidence is the JSON form, from which chart totals and table rows are
 * worked out and set against what chartBars and tableRows pull from the page. For a correction it
 * is the database, its quantities read before and after the run. The tests expect status 3 from a
 * check that finds differences, 0 from one that finds none or from a finished correction, and 1
 * when a report cannot be written.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/batch/DriftedStockRuns.h"
#include "tests/batch/ReportPage.h"

#include "recount/numbers/Quantity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

namespace {

// Null, a missing name and a value that is not a string all come back empty, so a caller that must
// tell null apart asks isNull() itself.
std::string field(const QJsonObject& o, const char* name) {
    return o.value(name).isNull() ? "" : o.value(name).toString().toStdString();
}

// Quantities compare by value: the journal and the database may write 7 and 7.000.
bool sameQuantity(const std::string& a, const std::string& b) {
    // Empty text and the word null both mean no value: "" equals "null", but "null" does not equal
    // "0". Returning here keeps such text out of parse().
    if (a.empty() || b.empty() || a == "null" || b == "null") return (a.empty() || a == "null") == (b.empty() || b == "null");
    return recount::Quantity::parse(a) == recount::Quantity::parse(b);
}

class HtmlReportTest : public DriftedStockRuns {
protected:
    HtmlReportTest() : DriftedStockRuns("html_report") {}
};

TEST_F(HtmlReportTest, CheckPageChartsEachWarehouseAndListsEveryValueWithNames) {
    const DatabaseContents before = contents(database);
    const fs::path json = folder / "check.json", csv = folder / "check.csv";
    // The page goes to standard output; the two report files take their form from their extension.
    const BatchResult page = batch({"--check", "--format", "html", "--report", json.string(), "--report", csv.string()});
    ASSERT_EQ(page.status, 3) << page.err;
    EXPECT_EQ(contents(database), before);
    // One check, several forms: each file holds what its own format writes.
    const BatchResult jsonOut = batch({"--check", "--format", "json"});
    // Compared byte for byte with a separate run, so these forms may carry nothing that changes
    // between runs, such as a time.
    EXPECT_EQ(readFile(json), jsonOut.out);
    EXPECT_EQ(readFile(csv), batch({"--check", "--format", "csv"}).out);

    // Per warehouse, from the JSON: values differing and the exact sum of their sizes.
    const std::map<std::string, std::string> names{
        {"A01", "A01 總倉"}, {"A02", "A02 台北門市"}, {"A03", "A03 台中門市"}, {"B/01", "B/01 寄賣倉"}};
    std::map<std::string, std::pair<int, recount::Quantity>> perWarehouse;
    // Creating the labels first gives a warehouse without differences a count of 0, so its bar is
    // expected too.
    for (const auto& [id, label] : names) perWarehouse[label];
    std::vector<std::vector<std::string>> expectedRows;
    const QJsonArray differences = QJsonDocument::fromJson(QByteArray::fromStdString(jsonOut.out))["differences"].toArray();
    for (const auto& item : differences) {
        const QJsonObject d = item.toObject();
        const std::string warehouse = field(d, "warehouse");
        auto null = [&](const char* name) { return d.value(name).isNull() ? std::string("null") : field(d, name); };
        // The name stays blank here except for the Chinese product, and is filled in below. The
        // substr cuts the id and one blank: "A01 總倉" leaves "總倉".
        expectedRows.push_back({field(d, "product"), field(d, "product") == "茶包" ? "茶包 20入" : "",
                                warehouse.empty() ? "(PRODUCT)" : warehouse,
                                names.count(warehouse) ? names.at(warehouse).substr(warehouse.size() + 1) : "",
                                field(d, "column"), null("stored"), null("recomputed"), null("difference")});
        // A PRODUCT value belongs to no warehouse: it is expected in the table but in neither
        // chart.
        if (warehouse.empty()) continue;
        auto& [count, size] = perWarehouse[names.count(warehouse) ? names.at(warehouse) : warehouse];
        // Counted before the null test, so a null difference raises the number of values but not
        // the sum.
        ++count;
        // A null on either side has no size.
        if (d.value("difference").isNull()) continue;
        recount::Quantity difference = *recount::Quantity::parse(field(d, "difference"));
        // Sizes add up without cancelling: differences of -5 and 3 make 8, not -2.
        size = size + (difference < recount::Quantity() ? recount::Quantity() - difference : difference);
    }
    std::vector<ChartBar> values, quantities;
    for (const auto& [label, tally] : perWarehouse) {
        values.push_back({label, std::to_string(tally.first)});
        quantities.push_back({label, tally.second.text()});
    }
    // The bars may come in any order, while the table rows below must follow the JSON's order.
    EXPECT_THAT(chartBars(page.out, "warehouse-values"), UnorderedElementsAreArray(values));
    EXPECT_THAT(chartBars(page.out, "warehouse-quantity"), UnorderedElementsAreArray(quantities));

    // Product names come from PRODUCT; the Chinese product's is spelled out above.
    for (auto& row : expectedRows)
        if (row[1].empty()) row[1] = database.rows("SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = '" + row[0] + "'").at(0).at(0);
    EXPECT_EQ(tableRows(page.out, "all-values"), expectedRows);
    EXPECT_FALSE(tableRows(page.out, "top-products-table").empty());

    // Nothing to fetch: no source, link or style from elsewhere.
    for (const char* reference : {"src=", "href=", "url(", "@import"}) EXPECT_THAT(page.out, Not(HasSubstr(reference)));
}

TEST_F(HtmlReportTest, NamesWithMarkupAndControlCharactersAreShownNotObeyed) {
    database.exec("UPDATE STOCK_ITEM SET STOCK_NAME = '<b>' || ASCII_CHAR(27) || '[2J' || ASCII_CHAR(127) || '</b>' "
                  "WHERE STOCK_ID = 'A01'");
    const BatchResult page = batch({"--check", "--format", "html"});
    ASSERT_EQ(page.status, 3) << page.err;
    EXPECT_THAT(page.out, HasSubstr("&lt;b&gt;\\x1b[2J\\x7f&lt;/b&gt;"));
    for (char c : page.out) {
        // Where char is signed, a UTF-8 byte such as 0xE7 would be negative and pass for a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_FALSE((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f) << int(byte);
    }
}

TEST_F(HtmlReportTest, CorrectionPageListsEachChangedValueBeforeAndAfter) {
    const std::map<std::string, std::string> before = quantities(database);
    const fs::path page = folder / "run.html", json = folder / "run.json", csv = folder / "run.csv";
    const BatchResult run =
        batch({"correct", "--report", page.string(), "--report", json.string(), "--report", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<std::string, std::string> after = quantities(database);

    std::map<std::string, std::pair<std::string, std::string>> changed;
    // A value merely rewritten, 7 as 7.000, is no change. at() throws if the run added a key that
    // was not there before.
    for (const auto& [key, value] : after)
        if (!sameQuantity(before.at(key), value)) changed[key] = {before.at(key), value};
    // Without a change the comparisons below would prove nothing.
    ASSERT_FALSE(changed.empty());

    const std::string html = readFile(page);
    std::map<std::string, std::pair<std::string, std::string>> listed;
    for (const auto& row : tableRows(html, "all-values")) {
        const bool master = row[2] == "(PRODUCT)";
        // Rebuilds the key that quantities() uses: T100 with "(PRODUCT)" and NOW_QTY gives
        // "T100,PRODUCT,,NOW_QTY", with A01 "T100,STORE_QTY,A01,NOW_QTY".
        listed[row[0] + (master ? ",PRODUCT," : ",STORE_QTY," + row[2]) + "," + row[4]] = {row[5], row[6]};
    }
    // Equal sizes, with each changed key found below, leave no room for a listed value that did
    // not change.
    ASSERT_EQ(listed.size(), changed.size()) << html;
    for (const auto& [key, values] : changed) {
        ASSERT_TRUE(listed.count(key)) << key;
        EXPECT_TRUE(sameQuantity(listed[key].first, values.first)) << key << ": " << listed[key].first;
        EXPECT_TRUE(sameQuantity(listed[key].second, values.second)) << key << ": " << listed[key].second;
    }
    // The CSV names its values as what they are for a correction.
    EXPECT_EQ(readFile(csv).substr(0, readFile(csv).find('\n')),
              "product,table,warehouse,column,before,written,difference\r");
    // One line for each changed value, plus the header.
    EXPECT_EQ(lines(readFile(csv)).size(), changed.size() + 1);
    const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(json))).object();
    EXPECT_EQ(result.value("command").toString(), "correction");
    EXPECT_THAT(html, HasSubstr(result.value("journal").toString().toStdString()));

    // Corrected, the check's page says there is nothing to show.
    const BatchResult clean = batch({"--check", "--format", "html"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_THAT(clean.out, HasSubstr("無差異"));
    // The four warehouses keep their bars even when nothing differs.
    EXPECT_EQ(chartBars(clean.out, "warehouse-values").size(), 4u);
}

TEST_F(HtmlReportTest, ReportIsWrittenWholeOrNotAtAll) {
    const fs::path kept = folder / "kept.html";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the run replaces it.
    std::ofstream(kept) << "yesterday";
    // A folder that is not there: the report fails, the check says so, no file appears.
    const BatchResult missing = batch({"--check", "--report", (folder / "none" / "r.html").string()});
    // The failed report outweighs the differences found, which alone would give 3.
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_THAT(missing.err, HasSubstr("cannot write the report"));
    const BatchResult written = batch({"--check", "--report", kept.string()});
    EXPECT_EQ(written.status, 3) << written.err;
    // The closing tag shows that the page was written to its end.
    EXPECT_THAT(readFile(kept), HasSubstr("</html>"));
    // The leading dot in the pattern keeps kept.html itself from matching.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".kept.html."))) << "a temporary file was left";
}

} // namespace
