/*
 * Opens the HTML reports in a headless browser and checks what is drawn, not only what is written.
 * Each page is produced by runBatch from a drifted test database, then loaded by renderInBrowser,
 * which returns a JSON probe and the console lines. The tests compare the probe's bars with those
 * parsed from the file's own text, and demand that the errors, fetched resources and console lines
 * are empty. The probe must be shown to be non-empty first, since a missing array would also look
 * empty.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/batch/HeadlessBrowser.h"
#include "tests/batch/ReportPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vornel::test;
namespace fs = std::filesystem;

namespace {

// Clicks the all-values table's difference header twice; the keys of its rows after each.
constexpr const char* kSortProbe = R"(function () {
  var table = document.getElementById('all-values');
  var header = table.tHead.rows[0].cells[7];
  var keys = function () {
    return Array.prototype.map.call(table.tBodies[0].rows, function (r) { return r.cells[7].getAttribute('data-sort'); });
  };
  header.click();
  var ascending = keys();
  header.click();
  var labels = Array.prototype.map.call(document.querySelectorAll('svg.chart text.label'), function (t) {
    var box = t.getBBox();
    return { text: t.textContent, left: box.x, right: box.x + box.width };
  });
  return { ascending: ascending, descending: keys(), labels: labels };
}())";

// Turns the data-sort keys into numbers that can be compared. An empty or absent key becomes
// -1e300, below any real difference, so the keys "", "-2", "5" give -1e300, -2, 5 and count as
// ascending with the nulls first.
std::vector<double> numbers(const QJsonArray& keys) {
    std::vector<double> values;
    for (const auto& key : keys) values.push_back(key.toString().isEmpty() ? -1e300 : key.toString().toDouble());
    return values;
}

TEST(BrowserReportTest, ChartsDrawOneBarPerWarehouseTablesSortAndNothingIsFetched) {
    TestDatabase database{"browser_report"};
    fillDriftedStock(database);
    // Names wider than the label column: each label must still show its start, the id.
    database.exec("UPDATE STOCK_ITEM SET STOCK_NAME = 'WAREHOUSE MAIN DISTRIBUTION CENTRE WEST WING'");
    // The process id keeps test processes that run side by side from overwriting each other's
    // page.
    const fs::path page = fs::temp_directory_path() / ("vornel-browser-report-" + std::to_string(::getpid()) + ".html");
    const BatchResult check = runBatch({"--check", "--report", page.string(), "--connections",
                                        database.definitionFile().string()});
    // The fixture is drifted, so a working check must end with 3 here; 0 would mean that the drift
    // was missed.
    ASSERT_EQ(check.status, 3) << check.err;
    // The text is read before the page is removed, as the later comparisons need it. Removal comes
    // before the checks on the rendering, so a failure there leaves no page behind.
    const std::string html = readFile(page);
    const RenderedPage rendered = renderInBrowser(page, kSortProbe);
    fs::remove(page);

    const QJsonObject probe = QJsonDocument::fromJson(QByteArray::fromStdString(rendered.probe)).object();
    // Text that is not valid JSON parses to an empty object, whose "errors" and "resources" would
    // then read as empty arrays and pass. This stops the test before that can happen.
    ASSERT_FALSE(probe.isEmpty()) << rendered.probe;
    EXPECT_TRUE(probe["errors"].toArray().isEmpty()) << rendered.probe;
    EXPECT_TRUE(probe["resources"].toArray().isEmpty()) << rendered.probe;
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty vector.
    EXPECT_TRUE(rendered.consoleLines.empty()) << rendered.consoleLines.front();

    // Each chart as drawn: the bars the file holds (one per warehouse of STOCK_ITEM for
    // the warehouse charts), each as long as its value makes it.
    for (const char* id : {"warehouse-values", "warehouse-quantity", "top-products"}) {
        SCOPED_TRACE(id);
        const QJsonArray drawn = probe["charts"][id].toArray();
        const std::vector<ChartBar> written = chartBars(html, id);
        // Must be an ASSERT: the loop below indexes both lists with the same i.
        ASSERT_EQ(static_cast<size_t>(drawn.size()), written.size());
        // True for ids that start with "warehouse", so the product chart is exempt from the fixed
        // count of four.
        if (std::string(id).rfind("warehouse", 0) == 0) {
            EXPECT_EQ(drawn.size(), 4);
        }
        // The scale is taken from the chart itself: the bar of the largest absolute value sets how
        // many pixels a unit is worth. Absolute values are used because differences may be
        // negative while widths are not.
        double largestValue = 0, largestWidth = 0;
        for (const auto& item : drawn) {
            const QJsonObject bar = item.toObject();
            largestValue = std::max(largestValue, std::abs(bar["value"].toString().toDouble()));
            largestWidth = std::max(largestWidth, bar["width"].toDouble());
        }
        ASSERT_GT(largestWidth, 0);
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            const QJsonObject bar = drawn[i].toObject();
            EXPECT_EQ(bar["label"].toString().toStdString(), written[i].label);
            EXPECT_EQ(bar["value"].toString().toStdString(), written[i].value);
            // With a largest value of 100 drawn 200 pixels wide, a value of -50 must be drawn
            // about 100 wide.
            const double value = std::abs(bar["value"].toString().toDouble());
            // Within a pixel of its share; a value that is not 0 never vanishes.
            EXPECT_NEAR(bar["width"].toDouble(), largestWidth * value / largestValue, 1.01) << written[i].label;
            // The tolerance above would accept a vanished bar for a small value: 1 out of 10000 at
            // 200 pixels is due only 0.02. This check requires some width for it, and none for a
            // value of 0.
            EXPECT_EQ(bar["width"].toDouble() > 0, value > 0) << written[i].label;
        }
    }

    const QJsonArray labels = probe["extra"]["labels"].toArray();
    ASSERT_FALSE(labels.isEmpty());
    for (const auto& item : labels) {
        const QJsonObject label = item.toObject();
        // A negative left edge would mean that the label starts outside the drawing and loses its
        // first characters, which hold the id.
        EXPECT_GE(label["left"].toDouble(), 0) << label["text"].toString().toStdString();
        EXPECT_LE(label["right"].toDouble(), 194) << label["text"].toString().toStdString();
    }

    // The inline script sorts by the column clicked, numbers as numbers, nulls first.
    const std::vector<double> ascending = numbers(probe["extra"]["ascending"].toArray());
    std::vector<double> descending = numbers(probe["extra"]["descending"].toArray());
    // An empty list counts as sorted, so the number of rows is checked against the file first. It
    // also shows that sorting lost no row.
    ASSERT_EQ(ascending.size(), tableRows(html, "all-values").size());
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    // Reversing the second click's order must give the first click's. Rows with equal keys may
    // change places without failing this, because only the keys are compared.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(descending, ascending);
}

// The other pages, as a browser opens them: nothing fetched, nothing on the console.
TEST(BrowserReportTest, ExplanationAndFleetPagesLoadCleanly) {
    TestDatabase database{"browser_pages"};
    fillDriftedStock(database);
    const fs::path folder = fs::temp_directory_path() / ("vornel-browser-pages-" + std::to_string(::getpid()));
    // Process ids are reused, and copy_file without options fails if its target exists, so
    // leftovers under this name have to go first.
    fs::remove_all(folder);
    fs::create_directories(folder / "stores");
    fs::copy_file(database.definitionFile(), folder / "stores" / "store1.ini");
    const BatchResult explanation = runBatch({"--explain", "T100", "--format", "html", "--connections",
                                              database.definitionFile().string()});
    // An explanation ends with 0 even though the stock is drifted, whereas the fleet check below
    // reports the same drift with 3.
    ASSERT_EQ(explanation.status, 0) << explanation.err;
    // These two pages arrive on standard output, so the test saves them itself. The temporary
    // stream closes the file at the end of the statement, before the browser loads it.
    std::ofstream(folder / "explain.html") << explanation.out;
    const BatchResult fleet = runBatch({"--fleet", (folder / "stores").string(), "--check", "--format", "html"});
    ASSERT_EQ(fleet.status, 3) << fleet.err;
    std::ofstream(folder / "fleet.html") << fleet.out;

    for (const char* page : {"explain.html", "fleet.html"}) {
        SCOPED_TRACE(page);
        const RenderedPage rendered = renderInBrowser(folder / page);
        const QJsonObject probe = QJsonDocument::fromJson(QByteArray::fromStdString(rendered.probe)).object();
        ASSERT_FALSE(probe.isEmpty()) << rendered.probe;
        EXPECT_TRUE(probe["errors"].toArray().isEmpty()) << rendered.probe;
        EXPECT_TRUE(probe["resources"].toArray().isEmpty()) << rendered.probe;
        EXPECT_TRUE(rendered.consoleLines.empty()) << rendered.consoleLines.front();
    }
    // The fleet's chart: a bar per store, as long as its drift.
    const QJsonArray bars =
        QJsonDocument::fromJson(QByteArray::fromStdString(renderInBrowser(folder / "fleet.html").probe))["charts"]["store-values"]
            .toArray();
    // One definition was copied into the stores folder, so one bar is due. The size is asserted
    // before bars[0] is read.
    ASSERT_EQ(bars.size(), 1);
    EXPECT_GT(bars[0].toObject()["width"].toDouble(), 0);
    fs::remove_all(folder);
}

} // namespace
