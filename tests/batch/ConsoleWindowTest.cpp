/*
 * Drives the console progress display through a made-up pass and checks the text it writes, once
 * as a terminal with a live line and once as plain output. Both tests use passOverTwoWarehouses,
 * which ends with finish(), so the streams are read only after the display is done.
 */
#include "batch/ConsoleWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace vornel;
using recount::Gauge;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Two warehouses, the first closed (its pass is skipped), the second with 10,000 rows.
void passOverTwoWarehouses(batch::ConsoleWindow& window) {
    window.beginStage(recount::Stage::OnHandPasses);
    window.setGaugeMax(Gauge::Warehouse, 2);
    // No product maximum is set for this warehouse, which is why the test can demand that "rows
    // 0/0" never appears.
    window.showWarehouse("W1/OLD:Old");
    window.advanceGauge(Gauge::Warehouse);
    window.showWarehouse("W2:Main");
    window.advanceGauge(Gauge::Warehouse);
    window.setGaugeMax(Gauge::Product, 10000);
    for (int i = 0; i < 10000; ++i) {
        window.advanceGauge(Gauge::Product);
        window.line("a product's line");
    }
    window.finish();
}

TEST(ConsoleWindowTest, LiveLineIsRedrawnAtIntervalsNotPerRow) {
    std::ostringstream progress, log;
    batch::ConsoleWindow window(progress, true);
    // Gives the 10,000 product lines a stream of their own; the other test sets none and expects
    // no trace of them.
    window.logTo(&log, true);
    passOverTwoWarehouses(window);

    const std::string shown = progress.str();
    // A pass over 10,000 rows takes well under a second here.
    EXPECT_LT(std::count(shown.begin(), shown.end(), '\r'), 40) << shown.size();
    EXPECT_THAT(shown, HasSubstr("on-hand correction: 0%, warehouse 1/2 W1/OLD:Old"));
    EXPECT_THAT(shown, Not(HasSubstr("rows 0/0")));
    // One warehouse of two makes 50%.
    EXPECT_THAT(shown, HasSubstr("50%, warehouse 2/2 W2:Main"));
}

TEST(ConsoleWindowTest, WithoutATerminalStageLinesOnlyAndNoLogUnlessAsked) {
    std::ostringstream progress;
    batch::ConsoleWindow window(progress, false);
    passOverTwoWarehouses(window);
    // An exact comparison, so a carriage return, a percentage or a product line would fail it.
    EXPECT_EQ(progress.str(), "on-hand correction\n"
                              "on-hand correction: warehouse 1/2 W1/OLD:Old\n"
                              "on-hand correction: warehouse 2/2 W2:Main\n");
}

} // namespace
