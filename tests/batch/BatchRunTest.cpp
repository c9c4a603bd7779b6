#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/recount/RecordingProgress.h"

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/run/CorrectionRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

struct RunCase {
    const char* name;
    std::string product; // UTF-8; empty: every product
    std::vector<std::string> someDrift; // CSV lines the check must list
};

// The window's run on the same engine, in this process: its log lines.
std::vector<std::string> runAsTheWindowDoes(TestDatabase& fixture, const std::string& product) {
    db::Database database(fixture.definitionFile());
    RecordingProgress window;
    recount::CorrectionRun run(database,
                               product.empty() ? recount::RunScope::allProducts()
                                               : recount::RunScope::oneProduct(db::big5FromUtf8(product)),
                               window, window);
    run.prepare();
    run.correct();
    return window.log;
}

// The check's CSV rows without the header and without the difference and name columns
// (the fixture's names hold no comma), sorted.
std::vector<std::string> listedDrift(const std::string& csv) {
    std::vector<std::string> rows = lines(csv);
    EXPECT_FALSE(rows.empty());
    if (!rows.empty()) rows.erase(rows.begin());
    for (auto& row : rows) row.erase(row.rfind(',', row.rfind(',') - 1));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What the correction changed, as "product,table,warehouse,column,before,after".
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> result;
    for (const auto& [cell, value] : before)
        if (after.at(cell) != value) result.push_back(cell + "," + value + "," + after.at(cell));
    std::sort(result.begin(), result.end());
    return result;
}

// Test listings name a case, not its bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class BatchRunTest : public ::testing::TestWithParam<RunCase> {
protected:
    BatchRunTest() {
        fillDriftedStock(batchDatabase);
        fillDriftedStock(windowDatabase);
    }

    BatchResult batch(std::vector<std::string> arguments) {
        arguments.push_back("--connections");
        arguments.push_back(batchDatabase.definitionFile().string());
        if (!GetParam().product.empty()) arguments.push_back(GetParam().product);
        return runBatch(arguments);
    }

    TestDatabase batchDatabase{"batch_run"};
    TestDatabase windowDatabase{"window_run"};
};

TEST_P(BatchRunTest, CheckListsWhatTheCorrectionChangesAndTheCorrectionMatchesTheWindow) {
    const DatabaseContents untouched = contents(batchDatabase);
    const auto before = quantities(batchDatabase);

    BatchResult check = batch({"--check", "--format", "csv"});
    EXPECT_EQ(check.status, 3) << check.err;
    EXPECT_THAT(check.err, HasSubstr("differ"));
    EXPECT_THAT(check.err, HasSubstr("recomputing the quantities: warehouse 3/3 A03:"));
    for (const auto& line : GetParam().someDrift) EXPECT_THAT(lines(check.out), Contains(line));
    // No row touched, no view created.
    EXPECT_EQ(contents(batchDatabase), untouched);

    // The log lines go to the file asked for; standard output is not a terminal here and
    // stays empty, as under a unit.
    const std::string logFile = ::testing::TempDir() + "/batch-run-" + std::to_string(getpid()) + ".log";
    BatchResult run = batch({"correct", "--log", logFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("lent correction: warehouse B/01:寄賣倉 is not recounted"));
    EXPECT_THAT(run.err, HasSubstr("on-hand correction: warehouse 1/3 A01:總倉"));
    EXPECT_EQ(run.out, "");
    std::ifstream log(logFile);
    const std::string logged{std::istreambuf_iterator<char>(log), {}};
    std::remove(logFile.c_str());
    const std::vector<std::string> windowLog = runAsTheWindowDoes(windowDatabase, GetParam().product);
    EXPECT_EQ(lines(logged), windowLog);
    EXPECT_EQ(contents(batchDatabase), contents(windowDatabase));

    const std::vector<std::string> expected = changed(before, quantities(batchDatabase));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(listedDrift(check.out), expected);
    // The summary counts what the check listed, and the journal is named.
    EXPECT_THAT(run.err, HasSubstr("summary: " + std::to_string(expected.size()) + " values changed"));
    EXPECT_THAT(run.err, HasSubstr(", journal: "));

    BatchResult recheck = batch({"--check"});
    EXPECT_EQ(recheck.status, 0) << recheck.out << recheck.err;
    EXPECT_THAT(recheck.err, HasSubstr("none differ"));

    // Asked for, the log lines go to standard output.
    BatchResult verbose = batch({"correct", "--verbose"});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(lines(verbose.out).size(), windowLog.size());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchRunTest,
    ::testing::Values(
        RunCase{"AllProducts", "",
                {"C300,STORE_QTY,B/01,NOW_QTY,2,0,-2,茶具組", "T300,STORE_QTY,A01,NOW_QTY,0.1,0.3,0.2,花茶 散裝",
                 "T100,STORE_QTY,A02,LEND_QTY,-1,-2,-1,烏龍茶 300g", "T100,PRODUCT,,NOW_QTY,0,177,177,烏龍茶 300g",
                 "C300,PRODUCT,,STD_COST,0,235.5,235.5,茶具組", "茶包,PRODUCT,,BEFORE_QTY,,1.5,,茶包 20入"}},
        RunCase{"OneProduct", "茶包",
                {"茶包,STORE_QTY,A01,NOW_QTY,1.5,1,-0.5,茶包 20入", "茶包,PRODUCT,,LEND_QTY,,-1,,茶包 20入"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
