/*
 * Tests the --history command from outside: reports of nightly checks go into a temporary folder,
 * the command runs on them, and its exit status, JSON, text, HTML and error output are compared
 * with expected values. The HistoryFolder fixture owns the folder and runs the command, while
 * checkReport builds the reports with the program's own JSON writer, so both sides of the format
 * are exercised together. Damaged reports are made by altering that text or are written by hand.
 * Two tests also open the generated pages through renderInBrowser and check what its probe
 * measured.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/batch/HeadlessBrowser.h"
#include "tests/support/TestDatabase.h"

#include "batch/report/DriftFormat.h"
#include "db/TextCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// One value a night's check found: product, warehouse in UTF-8 ("" for the product
// master) and the difference (nullopt: null on one side).
struct Diff {
    std::string product, warehouse;
    std::optional<std::string> difference;
};

// The report as --check --format json writes it.
std::string checkReport(const std::vector<Diff>& diffs) {
    // The compared rows add up to 100, which the text output is later expected to show for a
    // night. The differing count follows the list, so an unaltered report agrees with itself; one
    // skip case breaks just that agreement.
    recount::DriftReport report;
    report.balanceRowsCompared = 90;
    report.productRowsCompared = 10;
    report.rowsDiffering = diffs.size();
    // Names are turned from UTF-8 into Big5 for the report, so a warehouse such as 倉二 passes
    // through the text conversion before a test reads it back. An empty warehouse becomes null,
    // not an empty name.
    for (const Diff& d : diffs)
        report.drifts.push_back({db::big5FromUtf8(d.product),
                                 d.warehouse.empty() ? std::nullopt : std::optional(db::big5FromUtf8(d.warehouse)),
                                 "NOW_QTY", "1", "1", d.difference});
    std::ostringstream out;
    batch::writeDriftJson(out, report, std::nullopt);
    return out.str();
}

// The smallest report with drift: one product, warehouse A01, difference 1. The skip cases rewrite
// parts of this text by pattern, so changing these values or the writer's spacing can leave a
// pattern without a match and a report undamaged.
std::string oneProductDrifts(const std::string& product) { return checkReport({{product, "A01", "1"}}); }

using Files = std::vector<std::pair<std::string, std::string>>; // name, content

class HistoryFolder : public ::testing::Test {
protected:
    // The folder name holds the test's name, and a parameterised test has a slash in it, as in
    // CountEveryReadableNightAndSayWhatWasSkipped/EmptyFolder. That makes two levels to create,
    // which create_directory alone would refuse.
    HistoryFolder() { fs::create_directories(folder); }
    ~HistoryFolder() override { fs::remove_all(folder); }

    void write(const Files& files) {
        // Adds to what the folder already holds, replacing a file of the same name. Binary mode
        // keeps the content byte for byte, and the stream closes before the next file is opened.
        for (const auto& [name, content] : files) std::ofstream(folder / name, std::ios::binary) << content;
    }

    BatchResult history(std::vector<std::string> arguments) {
        // The folder option goes in front, so a test passes just the arguments it is about.
        arguments.insert(arguments.begin(), {"--history", folder.string()});
        return runBatch(arguments);
    }

    // Process id and test name together keep tests apart when several run at once, in one process
    // or in many.
    const fs::path folder = fs::temp_directory_path() /
                            ("vornel-history-test-" + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Expects rather than asserts, because a fatal assertion cannot be used in a function that returns
// a value. On bad JSON the failure is recorded with the text, and an empty object comes back, so
// later lookups find nothing instead of crashing.
QJsonObject parsed(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return document.object();
}

// Gives an empty string for null, a missing key or a value of another type; a test that must tell
// null from empty has to ask isNull itself.
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// One folder content with the arguments and the expected outcome. The trailing lists default to
// empty, and an empty list is still compared: a case that leaves out `skipped` demands that no
// file was skipped.
struct FolderCase {
    const char* name;
    Files files;
    std::vector<std::string> arguments;
    // Anything but 0 ends the test after the messages are checked, so `nights`, `recurring` and
    // `skipped` matter just for cases that succeed.
    int status;
    std::vector<std::string> nights = {};    // "STORE DATE" of the nights read
    std::vector<std::string> recurring = {}; // "STORE PRODUCT K"
    std::vector<std::string> skipped = {};   // file names
    std::vector<std::string> messages = {};  // on standard error
};

// GoogleTest finds this overload by argument type and uses it for the parameter in its output;
// without it the struct would be shown as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Joins the temporary folder with the case parameter, so the cases run on a folder of their own.
class HistoryFolders : public HistoryFolder, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(HistoryFolders, CountEveryReadableNightAndSayWhatWasSkipped) {
    const FolderCase& c = GetParam();
    write(c.files);
    std::vector<std::string> arguments = c.arguments;
    // Added after the case's own arguments, since the comparison below reads JSON.
    arguments.insert(arguments.end(), {"--format", "json"});
    const BatchResult result = history(arguments);
    ASSERT_EQ(result.status, c.status) << result.err;
    for (const std::string& message : c.messages) EXPECT_THAT(result.err, HasSubstr(message));
    // A command that failed has no JSON result to compare.
    if (c.status != 0) return;

    const QJsonObject json = parsed(result.out);
    EXPECT_EQ(json.value("schema_version").toInt(), 1);
    EXPECT_EQ(json.value("command").toString(), "history");
    // Nested JSON is flattened into short strings such as "s1 P4 3". Comparing vectors also fixes
    // the order of stores, nights and products, which a set would hide.
    std::vector<std::string> nights, recurring, skipped;
    for (const auto& s : json.value("stores").toArray()) {
        const QJsonObject store = s.toObject();
        for (const auto& n : store.value("nights").toArray())
            nights.push_back(str(store.value("store")) + " " + str(n.toObject().value("date")));
        for (const auto& p : store.value("recurring_products").toArray())
            recurring.push_back(str(store.value("store")) + " " + str(p.toObject().value("product")) + " " +
                                std::to_string(p.toObject().value("nights_differing").toInt()));
    }
    // The expected lists hold bare names, so a folder in front of the reported file is cut off.
    for (const auto& s : json.value("skipped").toArray())
        skipped.push_back(fs::path(str(s.toObject().value("file"))).filename().string());
    EXPECT_EQ(nights, c.nights);
    EXPECT_EQ(recurring, c.recurring);
    EXPECT_EQ(skipped, c.skipped);
    // Every file skipped is named on standard error too.
    for (const std::string& file : skipped) EXPECT_THAT(result.err, HasSubstr(file + ": "));
}

// Five nights: P1 drifts in nights 1, 3 and 5; P2 once; P3 in nights 1 and 2; P4 in 1, 2, 3.
// Of those drifting as often, the one with the larger latest drift comes first.
const Files kFiveNights{
    {"s1-20250301.json", checkReport({{"P1", "A01", "1"}, {"P3", "A01", "1"}, {"P4", "", "2"}})},
    {"s1-20250302.json", checkReport({{"P2", "A01", "1"}, {"P3", "A02", "1"}, {"P4", "A01", "2"}})},
    {"s1-20250303.json", checkReport({{"P1", "A01", "1"}, {"P4", "A01", "2"}})},
    {"s1-20250304.json", checkReport({})},
    {"s1-20250305.json", checkReport({{"P1", "倉二", "-1"}})},
};
// The empty fourth night is listed too: a readable report without drift still counts as a night.
const std::vector<std::string> kFiveDates{"s1 2025-03-01", "s1 2025-03-02", "s1 2025-03-03", "s1 2025-03-04",
                                          "s1 2025-03-05"};

// Worked through for kFiveNights: with 3/5, P4 (nights 1, 2, 3) and P1 (nights 1, 3, 5) reach
// three, while P3 has two and P2 one. P4 comes first because its latest drift is 2 and P1's is 1
// without its sign. With 2/3 the window is nights 3 to 5, where P1 has two and P4 one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFolders,
    ::testing::Values(
        FolderCase{"ThreeOfTheLastFive", kFiveNights, {"--recurring", "3/5"}, 0, kFiveDates, {"s1 P4 3", "s1 P1 3"}},
        FolderCase{"TheDefaultIsThreeOfTheLastSeven", kFiveNights, {}, 0, kFiveDates, {"s1 P4 3", "s1 P1 3"}},
        // Nights 3 to 5 only: P4's drift is older.
        FolderCase{"TwoOfTheLastThree", kFiveNights, {"--recurring=2/3"}, 0, kFiveDates, {"s1 P1 2"}},
        FolderCase{"SkipsWhatCannotBeCountedAndCountsTheRest",
                   {{"s1-20250301.json", oneProductDrifts("P1")},
                    {"s1-20250302.json", oneProductDrifts("P1").substr(0, 120)},
                    {"s1-20250303.json", "{\"schema_version\": 2, \"command\": \"check\", \"differences\": {}}"},
                    {"s1-20250304.json", std::regex_replace(oneProductDrifts("P1"), std::regex("\"values_differing\": 1"),
                                                            "\"values_differing\": 0")},
                    {"s1-20250305.json", std::regex_replace(oneProductDrifts("P1"), std::regex("\"difference\": \"1\""),
                                                            "\"difference\": 1")},
                    {"s1-20250306.json", "{\"schema_version\": 1, \"command\": \"check\"}"},
                    {"s1-20250307.json", std::regex_replace(oneProductDrifts("P1"), std::regex("\"product\": null"),
                                                            "\"product\": \"P1\"")},
                    {"s1-20250308.json", ""},
                    {"s1-20250309.json", oneProductDrifts("P1")}},
                   {"--recurring", "2/2"},
                   0,
                   {"s1 2025-03-01", "s1 2025-03-09"},
                   // The nights skipped between do not count as nights without drift.
                   {"s1 P1 2"},
                   {"s1-20250302.json", "s1-20250303.json", "s1-20250304.json", "s1-20250305.json",
                    "s1-20250306.json", "s1-20250307.json", "s1-20250308.json"},
                   {"s1-20250302.json: not JSON: line ", "schema_version 2 is newer than this program reads (1)",
                    "\"values_differing\" is 0 but \"differences\" lists 1",
                    "difference 1: \"difference\" is a number, not a string or null", "s1-20250306.json: no \"product\"",
                    "a check of the one product \"P1\"", "s1-20250308.json: not JSON: line 1, column 1: no value"}},
        FolderCase{"EmptyFolder", {}, {}, 0, {}, {}, {}},
        FolderCase{"OtherFilesAreNoReports",
                   {{"s1-20250301.csv", "x"},
                    {"index.html", "x"},
                    {"s1-20250302.json.part", "x"},
                    {"notes.json", "x"},
                    // A fleet's summary beside its stores' checks.
                    {"fleet-20250301.json", "{\"schema_version\": 1, \"command\": \"fleet\", \"stores\": []}"},
                    {"s1-20250230.json", "x"},
                    {"s1-2025031.json", "x"}},
                   {},
                   0,
                   {},
                   {},
                   {}},
        FolderCase{"StoresApart",
                   {{"s1-20250301.json", oneProductDrifts("P1")},
                    {"s1-20250302.json", oneProductDrifts("P1")},
                    {"my-store-20250301.json", oneProductDrifts("P1")},
                    {"s2-20250302.json", oneProductDrifts("P1")}},
                   {"--recurring", "2/7"},
                   0,
                   {"my-store 2025-03-01", "s1 2025-03-01", "s1 2025-03-02", "s2 2025-03-02"},
                   {"s1 P1 2"},
                   {}},
        FolderCase{"OneStore",
                   {{"s1-20250301.json", oneProductDrifts("P1")}, {"s2-20250302.json", oneProductDrifts("P1")}},
                   {"--store", "s2"},
                   0,
                   {"s2 2025-03-02"},
                   {},
                   {}},
        FolderCase{"AStoreWithoutReports",
                   {{"s1-20250301.json", oneProductDrifts("P1")}},
                   {"--store", "s9"},
                   2,
                   {},
                   {},
                   {},
                   {"no check reports of the store \"s9\"", "(there: s1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sums are exact decimals: 0.1 + 0.2 is 0.3, and a large value keeps its last digit.
// A null difference counts as a value and adds nothing.
TEST_F(HistoryFolder, SumsTheDifferencesExactly) {
    // Without signs, 9999999999.999 and 0.001 make 10000000000, and 0.1 and 0.2 add 0.3. The carry
    // through all the digits and the small fraction together would show up rounding. The null
    // difference raises the count to five and leaves the sum alone.
    write({{"s1-20250301.json", checkReport({{"P1", "A01", "0.1"},
                                             {"P2", "A01", "-0.2"},
                                             {"P3", "倉二", "9999999999.999"},
                                             {"P3", "", "0.001"},
                                             {"P4", "A02", std::nullopt}})}});
    const BatchResult text = history({});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> out = lines(text.out);
    // The pattern has to match the whole line, not a part of it, so an extra digit or column makes
    // the check fail.
    const auto hasLine = [&](const std::string& pattern) {
        const std::regex line(pattern);
        return std::any_of(out.begin(), out.end(), [&](const std::string& l) { return std::regex_match(l, line); });
    };
    // 100 is the 90 balance rows and 10 product rows that checkReport claims; 5 is the number of
    // values differing.
    EXPECT_TRUE(hasLine(R"(2025-03-01 +100 +5 +10000000000\.300)")) << text.out;
    // 0.1 and -0.2 give 0.300, not -0.100: signs are dropped before adding.
    EXPECT_TRUE(hasLine(R"(2025-03-01  A01 +2 +0\.300)")) << text.out;
    EXPECT_TRUE(hasLine(R"(2025-03-01  倉二 +1 +9999999999\.999)")) << text.out;
    EXPECT_TRUE(hasLine(R"(2025-03-01  A02 +1 +0\.000)")) << text.out;

    const QJsonObject night =
        parsed(history({"--format", "json"}).out).value("stores")[0]["nights"][0].toObject();
    // JSON carries the sum as a string without trailing zeros, where the text pads it to three
    // decimals.
    EXPECT_EQ(str(night.value("sum_abs_difference")), "10000000000.3");
    EXPECT_EQ(night.value("values_differing").toInt(), 5);
    // Keyed by name, so this comparison does not depend on the order in which warehouses are
    // written.
    std::map<std::string, std::string> byWarehouse;
    for (const auto& item : night.value("warehouses").toArray()) {
        const QJsonObject w = item.toObject();
        // The product master has a null warehouse, which str would turn into an empty key; the
        // label keeps it recognisable.
        byWarehouse[w.value("warehouse").isNull() ? "(master)" : str(w.value("warehouse"))] =
            str(w.value("sum_abs_difference"));
    }
    EXPECT_EQ(byWarehouse, (std::map<std::string, std::string>{
                               {"A01", "0.3"}, {"A02", "0"}, {"倉二", "9999999999.999"}, {"(master)", "0.001"}}));
}

// Counts matches that do not overlap; the iterator built without arguments marks the end. No match
// gives 0.
size_t count(const std::string& text, const std::regex& pattern) {
    return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The page draws one bar and one point per night, whether one night, nights without
// drift or many; it names no place to load anything from.
TEST_F(HistoryFolder, PageDrawsEveryNight) {
    for (const size_t nights : {1, 3, 40}) {
        // Empties the folder, so the round's page is drawn from exactly `nights` files.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (size_t n = 0; n < nights; ++n) {
            char name[64];
            // Days stop at 28, which exists in each month: n = 27 gives 20250128, n = 28 gives
            // 20250201 and n = 39 gives 20250212.
            std::snprintf(name, sizeof name, "s1-2025%02zu%02zu.json", 1 + n / 28, 1 + n % 28);
            // The round of three nights is the one without drift, so bars and points of height
            // zero must still be there. In the others, even nights drift in P0 and odd ones in P1.
            write({{name, nights == 3 ? checkReport({}) : oneProductDrifts("P" + std::to_string(n % 2))}});
        }
        const BatchResult page = history({"--store", "s1", "--format", "html"});
        ASSERT_EQ(page.status, 0) << page.err;
        const std::string& html = page.out;
        EXPECT_EQ(count(html, std::regex(R"(<rect class="bar"[^>]* data-night="2025-)")), nights) << nights;
        EXPECT_EQ(count(html, std::regex(R"(<circle class="point"[^>]* data-night="2025-)")), nights) << nights;
        EXPECT_EQ(count(html, std::regex("<svg")), count(html, std::regex("</svg>")));
        // The page must be self-contained: neither attribute that could name something to load may
        // occur.
        EXPECT_EQ(count(html, std::regex(R"(\b(src|href)=)")), 0u);
        if (nights == 3) {
            EXPECT_THAT(html, HasSubstr("No drift in the latest night"));
        }
        if (nights == 40) { // P0 and P1 each every other night
            // The last seven of 40 nights are n = 33 to 39. P0 drifts in 34, 36 and 38, which
            // makes 3 / 7 and just meets the default of three in seven.
            EXPECT_THAT(html, HasSubstr("<td>P0</td><td class=\"num\" data-sort=\"3\">3 / 7</td>"));
        }
    }
}

// Heights of the columns and heights of the points above the axis, as the browser draws them.
constexpr const char* kDrawnProbe = R"(function () {
  var box = function (e) { return e.getBoundingClientRect(); };
  var all = function (selector, f) { return Array.prototype.map.call(document.querySelectorAll(selector), f); };
  var axis = box(document.querySelector('#sums line')).top;
  return { columns: all('#values rect.bar', function (r) { return box(r).height; }),
           points: all('#sums circle.point', function (c) { return axis - (box(c).top + box(c).height / 2); }) };
}())";

// In a real browser the page loads nothing and logs nothing, and each night is drawn to
// its value: columns for the values differing, points for the sums.
TEST_F(HistoryFolder, BrowserDrawsEachNightToItsValue) {
    // Chosen so that counts and sums have different shapes: the nights have 2, 3, 0 and 1 values
    // differing, and sums without sign of 0.25 + 1.75 = 2, 4 + 3 + 1 = 8, 0 and 6.
    write({{"s1-20250301.json", checkReport({{"P1", "A01", "0.25"}, {"P2", "A01", "1.75"}})},
           {"s1-20250302.json", checkReport({{"P1", "A01", "-4"}, {"P2", "", "3"}, {"P3", "A02", "1"}})},
           {"s1-20250303.json", checkReport({})},
           {"s1-20250304.json", checkReport({{"P1", "倉二", "6"}})}});
    const fs::path page = folder / "index.html";
    // The unnamed stream closes here, so the page is fully on disk before renderInBrowser reads
    // it.
    std::ofstream(page, std::ios::binary) << history({"--store", "s1", "--format", "html"}).out;
    const RenderedPage rendered = renderInBrowser(page, kDrawnProbe);
    const QJsonObject probe = parsed(rendered.probe);
    EXPECT_TRUE(probe["errors"].toArray().isEmpty()) << rendered.probe;
    EXPECT_TRUE(probe["resources"].toArray().isEmpty()) << rendered.probe;
    // The text after << is evaluated just when the expectation fails, that is when there is a
    // first line; front() is not called on an empty vector.
    EXPECT_TRUE(rendered.consoleLines.empty()) << rendered.consoleLines.front();

    // Reads one list of sizes from the value of kDrawnProbe, which the probe puts under "extra".
    const auto drawn = [&](const char* what) {
        std::vector<double> sizes;
        for (const auto& v : probe["extra"][what].toArray()) sizes.push_back(v.toDouble());
        return sizes;
    };
    const std::vector<double> values{2, 3, 0, 1}, sums{2, 8, 0, 6};
    for (const auto& [what, expected] : {std::pair{"columns", values}, std::pair{"points", sums}}) {
        SCOPED_TRACE(what);
        const std::vector<double> sizes = drawn(what);
        // Must stop the test on a mismatch, because the next line reads the second element.
        ASSERT_EQ(sizes.size(), expected.size());
        // The scale is taken from the drawing, so the test does not depend on the chart's size. If
        // the second column is 150 pixels high for 3 values, the unit is 50 and the columns must
        // be near 100, 150, 0 and 50, within one pixel.
        const double unit = sizes[1] / expected[1]; // the largest night's
        // With a unit of 0, a chart drawn entirely flat would pass the comparison below.
        ASSERT_GT(unit, 0);
        for (size_t i = 0; i < sizes.size(); ++i) EXPECT_NEAR(sizes[i], unit * expected[i], 1.0) << i;
    }
}

// "STORE-YYYYMMDD.json" of the night `n` days after 2025-01-01.
std::string nightFile(const std::string& store, int n) {
    // Adding days to a sys_days value crosses month ends correctly: n = 0 gives 20250101 and n =
    // 31 gives 20250201.
    const std::chrono::year_month_day day{std::chrono::sys_days(std::chrono::year(2025) / 1 / 1) + std::chrono::days(n)};
    char name[32];
    std::snprintf(name, sizeof name, "-%04d%02u%02u.json", int(day.year()), unsigned(day.month()), unsigned(day.day()));
    return store + name;
}

// Keeps the order of the rows, which is what the callers compare.
std::vector<std::string> overviewStores(const QJsonObject& json) {
    std::vector<std::string> stores;
    for (const auto& row : json.value("overview").toArray()) stores.push_back(str(row.toObject().value("store")));
    return stores;
}

// Five stores as the overview must tell them apart, the worst first: one whose reports
// are all unreadable, one without a report of the latest night, one whose latest report
// is unreadable, one with drift (the change against the night before exact) and a clean one.
TEST_F(HistoryFolder, OverviewPutsTheStoresToLookAtFirst) {
    // Three stores have a drift report of January 1. The latest night, January 3, comes from the
    // file names as a whole, which is what makes "late", ending on January 2, a night behind.
    write({{"clean-20250101.json", checkReport({})},
           {"clean-20250103.json", checkReport({})},
           {"drift-20250101.json", checkReport({{"P1", "A01", "1"}})},
           {"drift-20250102.json", checkReport({{"P1", "A01", "2"}, {"P2", "A02", "-1"}, {"P3", "", "0.5"}})},
           {"drift-20250103.json", checkReport({{"P1", "A01", "4"}, {"P2", "倉二", "1"}})},
           {"late-20250101.json", checkReport({{"P1", "A01", "1"}})},
           {"late-20250102.json", checkReport({{"P1", "A01", "1"}})},
           {"broken-20250102.json", checkReport({{"P1", "A01", "1"}})},
           {"broken-20250103.json", "{\"schema_version\": 1, \"command\": \"ch"},
           {"empty-20250103.json", ""}});
    const BatchResult result = history({"--format", "json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const QJsonObject json = parsed(result.out);
    EXPECT_EQ(str(json.value("latest_night")), "2025-01-03");
    EXPECT_EQ(overviewStores(json), (std::vector<std::string>{"empty", "late", "broken", "drift", "clean"}));
    std::map<std::string, QJsonObject> rows;
    // Indexed by store, so the checks of single fields below do not depend on the order just
    // tested.
    for (const auto& row : json.value("overview").toArray()) rows[str(row.toObject().value("store"))] = row.toObject();
    const std::map<std::string, std::string> states{{"empty", "no_readable_report"}, {"late", "latest_missing"},
                                                    {"broken", "latest_unreadable"}, {"drift", "drift"},
                                                    {"clean", "clean"}};
    for (const auto& [store, state] : states) EXPECT_EQ(str(rows[store].value("state")), state) << store;
    const QJsonObject& drift = rows["drift"];
    EXPECT_EQ(str(drift.value("latest_night")), "2025-01-03");
    // January 3 has P1 with 4 and P2 with 1: two values, sum 5. January 2 had 2, 1 and 0.5: three
    // values, sum 3.5. So the changes are -1 and 1.5.
    EXPECT_EQ(drift.value("values_differing").toInt(), 2);
    EXPECT_EQ(str(drift.value("sum_abs_difference")), "5");
    EXPECT_EQ(str(drift.value("previous_night")), "2025-01-02");
    EXPECT_EQ(drift.value("change_values_differing").toInt(), -1);
    EXPECT_EQ(str(drift.value("change_sum_abs_difference")), "1.5");
    EXPECT_EQ(drift.value("trend").toArray().size(), 3);
    EXPECT_EQ(drift.value("recurring_products").toInt(), 1); // P1, three nights of three
    EXPECT_THAT(str(rows["broken"].value("latest_report_skipped")), HasSubstr("not JSON"));
    // The report of January 3 cannot be read, so the row falls back to the night before while its
    // state still tells of the newer file.
    EXPECT_EQ(str(rows["broken"].value("latest_night")), "2025-01-02"); // the last one counted
    EXPECT_TRUE(rows["empty"].value("latest_night").isNull());
    EXPECT_EQ(str(rows["late"].value("latest_report")), "2025-01-02");

    // The text starts with the same rows in the same order.
    const std::vector<std::string> text = lines(history({}).out);
    // The loop below reads up to index 6: one summary line, one line not checked here, then the
    // five stores.
    ASSERT_GE(text.size(), 7u);
    EXPECT_EQ(text[0].rfind("5 stores, the latest night 2025-01-03", 0), 0u) << text[0];
    // rfind with position 0 can match at the very start alone, so this asks whether the line
    // begins with the store's name. The added space keeps a longer name from passing.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(text[2 + i].rfind(overviewStores(json)[i] + " ", 0), 0u) << text[2 + i];
    // Index 3 is the second row, the store "late".
    EXPECT_THAT(text[3], HasSubstr("no report of 2025-01-03"));

    // The page holds one row per store, nothing linked: no store's page was written.
    const std::string page = history({"--format", "html"}).out;
    std::vector<std::string> shown;
    // The name has to stand directly in the cell: with a link around it the row would not match,
    // and `shown` would come out shorter.
    const std::regex row(R"(<tr><td>([a-z]+)</td>)");
    for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it) shown.push_back((*it)[1]);
    EXPECT_EQ(shown, overviewStores(json));
    EXPECT_EQ(count(page, std::regex(R"(\b(src|href)=)")), 0u);
    // Five stores less "empty", which has no night to draw.
    EXPECT_EQ(count(page, std::regex("<svg class=\"spark\"")), 4u); // the store without a night has none
}

// Restores the umask a test changed.
struct Umask {
    // umask sets the new mask and returns the old one, which is kept for the destructor. The mask
    // belongs to the whole process, so the object should live just as long as the command under
    // test needs it, even when an assertion leaves the scope early.
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

// Names of the direct entries, folders and leftovers included, so comparing the set also detects
// files that should not be there. A missing folder throws.
std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Distinct link targets exactly as written in the HTML: repeated links count once, and entities
// are not decoded.
std::set<std::string> links(const std::string& html) {
    std::set<std::string> found;
    const std::regex href(R"re(href="([^"]*)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) found.insert((*it)[1]);
    return found;
}

// --pages writes the overview and a page per store, each with the umask's permissions and
// nothing left beside them; a name that may not go into a file name gets a row, escaped,
// but neither a page nor a link. With --store only that store's page is redrawn.
TEST_F(HistoryFolder, PagesLinkEachStoreToItsOwnPage) {
    // "s-2" has a dash of its own, so the store's name must run up to the last dash before the
    // date. "a&<b>" is accepted as a store but holds characters that matter in HTML.
    write({{"s1-20250101.json", oneProductDrifts("P1")},
           {"s1-20250102.json", checkReport({})},
           {"s-2-20250102.json", oneProductDrifts("P1")},
           {"a&<b>-20250102.json", oneProductDrifts("P1")}});
    const fs::path pages = folder / "pages";
    {
        // Mask 027 takes writing from the group and everything from others: 0666 becomes 0640, the
        // mode expected below. A file created with private permissions and then renamed into place
        // would show up as different.
        const Umask mask(027);
        const BatchResult result = history({"--pages", pages.string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("no page for the store \"a&<b>\""));
    }
    // An exact set: a page for "a&<b>" or a temporary file left behind would both fail here.
    EXPECT_EQ(fileNames(pages), (std::set<std::string>{"index.html", "s-2-history.html", "s1-history.html"}));
    for (const auto& name : fileNames(pages)) {
        struct stat st {};
        ASSERT_EQ(::stat((pages / name).c_str(), &st), 0);
        // The mask 0777 removes the file type bits, which st_mode carries as well.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
    const std::string index = readFile(pages / "index.html");
    EXPECT_EQ(links(index), (std::set<std::string>{"./s-2-history.html", "./s1-history.html"}));
    EXPECT_THAT(index, HasSubstr("<td>a&amp;&lt;b&gt;</td>"));
    // The escaped cell above could exist beside an unescaped copy elsewhere, so the raw tag is
    // ruled out for the whole page.
    EXPECT_THAT(index, Not(HasSubstr("<b>")));
    EXPECT_EQ(links(readFile(pages / "s1-history.html")), (std::set<std::string>{"./index.html"}));
    EXPECT_THAT(readFile(pages / "s1-history.html"), HasSubstr("<h1>"));

    // The pages of the first run must go, or the one for "s-2" would still be there and hide
    // whether this run wrote it.
    fs::remove_all(pages);
    ASSERT_EQ(history({"--pages", pages.string(), "--store", "s1"}).status, 0);
    EXPECT_EQ(fileNames(pages), (std::set<std::string>{"index.html", "s1-history.html"}));
    // The overview still draws three trends, for "s1", "s-2" and "a&<b>": --store narrows the
    // pages written, not the rows of the index.
    EXPECT_EQ(count(readFile(pages / "index.html"), std::regex("<svg class=\"spark\"")), 3u);

    fs::remove_all(pages);
    const BatchResult unknown = history({"--pages", pages.string(), "--store", "s9"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("no check reports of the store \"s9\""));
    // An unknown store is refused without leaving an index behind.
    EXPECT_FALSE(fs::exists(pages / "index.html"));

    // A page that cannot be written fails the command.
    std::ofstream(folder / "not-a-folder") << "x";
    // The target exists as a regular file, so no page can be created under it. This gives status
    // 1, while the unknown store above gave 2.
    const BatchResult blocked = history({"--pages", (folder / "not-a-folder").string()});
    EXPECT_EQ(blocked.status, 1) << blocked.err;
}

// The overview's size grows with the stores only, a store's page with its window of
// nights (90 unless --nights says otherwise) and its first 50 recurring products.
TEST_F(HistoryFolder, PagesStayBoundedAsNightsGrow) {
    // Sixty recurring products exceed the 50 a page lists, so the cut and its note both come into
    // play.
    std::vector<Diff> sixty;
    for (int p = 0; p < 60; ++p) sixty.push_back({"P" + std::to_string(p), "A01", "1"});
    const std::string report = checkReport(sixty);
    // Starts from an empty folder and writes `n` consecutive nights for two stores: s1 with the
    // sixty drifts, s2 without drift.
    const auto nights = [&](int n) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < n; ++i) write({{nightFile("s1", i), report}, {nightFile("s2", i), checkReport({})}});
    };
    nights(40);
    const size_t overview40 = history({"--format", "html"}).out.size();
    nights(120);
    // 40 and 120 nights both exceed the 30 points a trend holds, as checked at the end, so a
    // history three times as long must give a page of the same number of bytes.
    EXPECT_EQ(history({"--format", "html"}).out.size(), overview40);

    // The folder still holds 120 nights. The default window of 90 leaves 30 older files unread,
    // and --nights 100 leaves 20.
    for (const auto& [arguments, drawn] : {std::pair{std::vector<std::string>{}, 90u},
                                           std::pair{std::vector<std::string>{"--nights", "100"}, 100u}}) {
        std::vector<std::string> page = arguments;
        page.insert(page.end(), {"--store", "s1", "--format", "html"});
        const std::string html = history(page).out;
        EXPECT_EQ(count(html, std::regex(R"(<rect class="bar"[^>]* data-night=)")), drawn);
        EXPECT_THAT(html, HasSubstr(std::to_string(120 - drawn) + " older files not read"));
        // Cuts the text from the recurring table's id to the next closing table tag, so rows of
        // other tables are not counted.
        const std::string table = html.substr(html.find("id=\"recurring\""));
        EXPECT_EQ(count(table.substr(0, table.find("</table>")), std::regex("<tr><td>P")), 50u);
        EXPECT_THAT(html, HasSubstr("the first 50 of 60, 10 more not listed"));

        std::vector<std::string> json = arguments;
        json.insert(json.end(), {"--format", "json"});
        // Both stores have 120 nights, so the two counts below hold for whichever store is listed
        // first.
        const QJsonObject store = parsed(history(json).out).value("stores")[0].toObject();
        EXPECT_EQ(size_t(store.value("nights").toArray().size()), drawn);
        EXPECT_EQ(size_t(store.value("older_reports_not_read").toInt()), 120 - drawn);
    }
    const QJsonObject json = parsed(history({"--format", "json"}).out);
    // The trend stays at 30 nights although 90 are read by default.
    EXPECT_EQ(json.value("overview")[0]["trend"].toArray().size(), 30);
}

// Links of the overview as the browser resolves them, and the points of each trend.
constexpr const char* kLinksProbe = R"(function () {
  var all = function (selector, f) { return Array.prototype.map.call(document.querySelectorAll(selector), f); };
  return { links: all('a', function (a) { return { href: a.getAttribute('href'), protocol: a.protocol }; }),
           sparks: all('svg.spark', function (svg) {
             var line = svg.querySelector('polyline');
             return line ? line.points.numberOfItems : 1; }) };
}())";

// In a real browser the overview and a store's page load nothing and log nothing; every
// link of the overview is a file that --pages wrote.
TEST_F(HistoryFolder, BrowserOpensTheOverviewAndAStorePage) {
    // Store s1 has three nights and ends without drift; s2 has a single night with drift. That
    // gives one trend with a line and one that is a lone point.
    write({{"s1-20250301.json", checkReport({{"P1", "A01", "0.25"}})},
           {"s1-20250302.json", checkReport({{"P1", "A01", "-4"}, {"P2", "", "3"}})},
           {"s1-20250303.json", checkReport({})},
           {"s2-20250303.json", checkReport({{"P1", "倉二", "6"}})}});
    const fs::path pages = folder / "pages";
    ASSERT_EQ(history({"--pages", pages.string()}).status, 0);

    // The browser opens a copy in another folder, so links resolve there; the test therefore takes
    // the href as written and looks it up in `pages` itself.
    const RenderedPage overview = renderInBrowser(pages / "index.html", kLinksProbe);
    const QJsonObject probe = parsed(overview.probe);
    EXPECT_TRUE(probe["errors"].toArray().isEmpty()) << overview.probe;
    EXPECT_TRUE(probe["resources"].toArray().isEmpty()) << overview.probe;
    EXPECT_TRUE(overview.consoleLines.empty()) << overview.consoleLines.front();
    std::set<std::string> linked;
    for (const auto& link : probe["extra"]["links"].toArray()) {
        // The browser's own reading of the address: a relative link in a page opened from disk
        // must stay on disk.
        EXPECT_EQ(str(link.toObject().value("protocol")), "file:");
        const std::string href = str(link.toObject().value("href"));
        EXPECT_TRUE(fs::is_regular_file(pages / href)) << href;
        linked.insert(href);
    }
    EXPECT_EQ(linked, (std::set<std::string>{"./s1-history.html", "./s2-history.html"}));
    std::vector<int> points;
    // kLinksProbe reports the number of points in the line, or 1 where a trend has no line.
    for (const auto& n : probe["extra"]["sparks"].toArray()) points.push_back(n.toInt());
    EXPECT_EQ(points, (std::vector<int>{1, 3})) << overview.probe; // s2 with drift first: its one night; s1's three

    const RenderedPage store = renderInBrowser(pages / "s1-history.html", kLinksProbe);
    const QJsonObject storeProbe = parsed(store.probe);
    EXPECT_TRUE(storeProbe["errors"].toArray().isEmpty()) << store.probe;
    EXPECT_TRUE(storeProbe["resources"].toArray().isEmpty()) << store.probe;
    EXPECT_TRUE(store.consoleLines.empty()) << store.consoleLines.front();
    // Stops here unless there is exactly one link, since the next line reads the first.
    ASSERT_EQ(storeProbe["extra"]["links"].toArray().size(), 1);
    EXPECT_EQ(str(storeProbe["extra"]["links"][0]["href"]), "./index.html");
}

TEST(HistoryUsage, RefusesWhatDoesNotGoTogether) {
    // Arguments that must be refused, with a part of the message expected. For --recurring K/N
    // they cover K below 1 (0/3), K above N (4/3) and a wrong separator (3-7). Other rows give a
    // history option without --history, or combine --history with a different command or output.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--recurring", "3/7"}, "--recurring goes with --history"},
        {{"--history", "/tmp", "--store", "../s1"}, "--store needs a name of letters"},
        {{"fleet", "--store", "s1"}, "--fleet names each store by its definition"},
        {{"--history", "/tmp", "--recurring", "0/3"}, "--recurring needs K/N"},
        {{"--history", "/tmp", "--recurring", "4/3"}, "--recurring needs K/N"},
        {{"--history", "/tmp", "--recurring", "3-7"}, "--recurring needs K/N"},
        {{"--history", "/tmp", "--format", "csv"}, "--format csv goes with --check"},
        {{"--history", "/tmp", "--report", "x.html"}, "--history writes to standard output, not --report"},
        {{"--history", "/tmp", "--check"}, "--history takes no other command"},
        {{"--history", "/tmp", "T100"}, "--history takes no other command"},
        {{"--nights", "30"}, "--nights and --pages go with --history"},
        {{"check", "--pages", "/tmp/p"}, "--nights and --pages go with --history"},
        {{"--history", "/tmp", "--nights", "0"}, "--nights needs a whole number of 1 or more"},
        {{"--history", "/tmp", "--pages", "/tmp/p", "--format", "json"}, "--pages writes HTML pages, not --format json"},
    };
    for (const auto& [arguments, message] : cases) {
        const BatchResult result = runBatch(arguments);
        // Status 2 marks wrong usage; a folder that cannot be listed gives 1, as the last test
        // shows.
        EXPECT_EQ(result.status, 2) << message;
        EXPECT_THAT(result.err, HasSubstr(message));
    }
}

// Named as a report but no regular file: said, never waited on (a FIFO would wait for a
// writer) nor passed over as if there were no such night.
TEST_F(HistoryFolder, AReportThatIsNoFileIsSkippedAtOnce) {
    write({{"s1-20250301.json", checkReport({})}});
    // Asserted, because without the FIFO in place the test would not exercise the case it is for.
    ASSERT_EQ(::mkfifo((folder / "s1-20250302.json").c_str(), 0600), 0);
    fs::create_directories(folder / "s1-20250303.json");
    const BatchResult result = history({"--format", "json"});
    // Skipping the two entries does not fail the command: the first night is still a readable
    // report.
    EXPECT_EQ(result.status, 0) << result.err;
    // The message carries the bare file name first, then the full path inside the reason, so both
    // are expected.
    EXPECT_THAT(result.err, HasSubstr("s1-20250302.json: the check report " + (folder / "s1-20250302.json").string() +
                                      " is a FIFO, not a regular file"));
    EXPECT_THAT(result.err, HasSubstr("s1-20250303.json: the check report " + (folder / "s1-20250303.json").string() +
                                      " is a folder, not a regular file"));
}

TEST(HistoryUsage, AFolderThatIsNotThereFails) {
    const BatchResult result = runBatch({"--history", "/nonexistent/vornel-reports"});
    // The arguments are valid and the failure comes from the file system, hence 1 and not the 2 of
    // a usage error. An existing empty folder, by contrast, succeeds with status 0, as the
    // EmptyFolder case shows.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot list the folder /nonexistent/vornel-reports"));
}

} // namespace
