#include "batch/console/ConsoleProgress.h"
#include "tests/batch/DriftedStockRuns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

using namespace vornel;
using recount::Gauge;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A stage over two warehouses as the warehouse loop tells it: the first closed (its pass
// is skipped), the second with 10,000 rows.
void passOverTwoWarehouses(batch::ConsoleProgress& window, recount::Stage stage = recount::Stage::OnHandPasses) {
    window.beginStage(stage);
    window.setGaugeMax(Gauge::Warehouse, 2);
    window.setGaugeValue(Gauge::Warehouse, 0);
    window.recountingWarehouses(1);
    window.passingOverWarehouse();
    window.showWarehouse("W1/OLD:Old");
    window.advanceGauge(Gauge::Warehouse);
    window.showWarehouse("W2:Main");
    window.advanceGauge(Gauge::Warehouse);
    window.setGaugeMax(Gauge::Product, 10000);
    for (int i = 0; i < 10000; ++i) {
        window.advanceGauge(Gauge::Product);
        window.line("a product's line");
    }
}

TEST(ConsoleProgressTest, LiveLineIsRedrawnAtIntervalsNotPerRow) {
    std::ostringstream progress, log;
    batch::ConsoleProgress window(progress, true);
    window.logTo(&log, true);
    passOverTwoWarehouses(window);
    window.finish();

    const std::string shown = progress.str();
    // A pass over 10,000 rows takes well under a second here.
    EXPECT_LT(std::count(shown.begin(), shown.end(), '\r'), 40) << shown.size();
    EXPECT_THAT(shown, HasSubstr("\r\033[Kon-hand correction: warehouse W1/OLD:Old is not recounted (its id contains "
                                 "\"/\": it keeps its balances)\n"));
    EXPECT_THAT(shown, HasSubstr("on-hand correction: 0%, warehouse 1/1 W2:Main"));
    EXPECT_THAT(shown, Not(HasSubstr("warehouse 2/2")));
    EXPECT_THAT(shown, Not(HasSubstr("rows 0/0")));
}

// Counted as the summary counts, the warehouse passed over said once in a run.
TEST(ConsoleProgressTest, WithoutATerminalStageLinesOnlyAndNoLogUnlessAsked) {
    std::ostringstream progress;
    batch::ConsoleProgress window(progress, false);
    passOverTwoWarehouses(window, recount::Stage::LentPasses);
    passOverTwoWarehouses(window, recount::Stage::OnHandPasses);
    window.finish();
    EXPECT_EQ(progress.str(), "lent correction\n"
                              "lent correction: warehouse W1/OLD:Old is not recounted (its id contains \"/\": it "
                              "keeps its balances)\n"
                              "lent correction: warehouse 1/1 W2:Main\n"
                              "on-hand correction\n"
                              "on-hand correction: warehouse 1/1 W2:Main\n");
}

class StageLines : public test::DriftedStockRuns {
protected:
    StageLines() : DriftedStockRuns("stage_lines") {}
};

// The stage lines of a check and of a correction (A01 to A03 and the closed B/01) count the
// warehouses the summary counts, and name the closed one once as not recounted.
TEST_F(StageLines, CountTheWarehousesTheSummaryCounts) {
    const test::BatchResult check = batch({"--check"});
    const test::BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(run.err, summary, std::regex(", (\\d+) warehouses recounted"))) << run.err;
    const std::string recounted = summary[1];
    EXPECT_EQ(recounted, "3");
    for (const test::BatchResult* result : {&check, &run}) {
        std::map<std::string, std::vector<std::string>> counted; // by stage
        for (const std::string& line : test::lines(result->err)) {
            std::smatch m;
            if (std::regex_match(line, m, std::regex("(.*): warehouse (\\d+)/(\\d+) .*"))) {
                counted[m[1]].push_back(m[2]);
                EXPECT_EQ(m[3], recounted) << line;
            }
        }
        for (const auto& [stage, numbers] : counted) EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"})) << stage;
        const std::string said = "warehouse B/01:寄賣倉 is not recounted (its id contains \"/\": it keeps its balances)";
        EXPECT_EQ(counted.size(), result == &check ? 1u : 2u) << result->err;
        const size_t first = result->err.find(said);
        EXPECT_NE(first, std::string::npos) << result->err;
        EXPECT_EQ(result->err.find(said, first + 1), std::string::npos) << result->err;
    }
}

} // namespace
