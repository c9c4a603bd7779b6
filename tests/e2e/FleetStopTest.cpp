/*
 * Runs the batch program over a folder of two stores while the first is blocked on a locked row,
 * and checks how a time limit and a SIGTERM end that store. A HeldRow keeps the lock, a
 * RunningProgram runs the batch, and the outcome is read from its exit status, its standard error
 * and both databases. The lock must be taken before the program starts, or the first store could
 * finish unhindered.
 */
#include "tests/e2e/HeldRow.h"
#include "tests/e2e/RunningProgram.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace vornel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Sets the column to itself: the row is locked but its value stays.
constexpr const char* kHeldRow = "UPDATE STORE_QTY SET NOW_QTY = NOW_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W2'";

// Two stores corrected one at a time: "a-held", whose W2 row a till holds, then "b-other".
class FleetStopTest : public ::testing::Test {
protected:
    FleetStopTest() {
        held.execScript(test::kTwoWarehouseStock);
        other.execScript(test::kTwoWarehouseStock);
        fs::remove_all(stores);
        fs::create_directories(stores);
        fs::copy_file(held.definitionFile(), stores / "a-held.ini");
        fs::copy_file(other.definitionFile(), stores / "b-other.ini");
    }
    ~FleetStopTest() override { fs::remove_all(stores); }

    // One job at a time makes the second store wait for the first; a test's own arguments follow
    // these.
    test::RunningProgram fleet(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--fleet", stores.string(), "--jobs", "1"});
        return test::RunningProgram(VORNEL_BATCH, arguments, {}, held.folder());
    }

    // This query's own text contains 'UPDATE STORE_QTY' too, so its connection is left out;
    // otherwise the count would never be 0.
    bool correctionWaits() {
        return held.connection()
                   .execute("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                            "AND MON$SQL_TEXT CONTAINING 'UPDATE STORE_QTY' AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                   .at(0, 0) != "0";
    }

    test::TestDatabase held{"fleet_held"};
    test::TestDatabase other{"fleet_other"};
    // Built from held's folder, so it must stay declared after held.
    const fs::path stores = held.folder() / "stores";
};

TEST_F(FleetStopTest, StoreOverItsTimeLimitIsStoppedAndTheNextRuns) {
    int status = -1;
    std::string errors;
    {
        // The block ends the program and then the till's transaction before the databases are
        // checked.
        test::HeldRow till(held.definitionFile(), kHeldRow);
        test::RunningProgram program = fleet({"--store-seconds", "2"});
        status = program.wait(60s);
        errors = program.errors();
    }
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(errors.find("a-held timed out"), std::string::npos) << errors;
    EXPECT_NE(errors.find("b-other corrected"), std::string::npos) << errors;
    EXPECT_NE(errors.find("summary: 2 stores: 1 timed out, 1 corrected"), std::string::npos) << errors;
    // The held row stays as the till left it; the other store was corrected in full.
    EXPECT_EQ(held.value("SELECT NOW_QTY FROM STORE_QTY WHERE STOCK_ID = 'W2'"), "99");
    // Both balances start at 99, so 0 shows that this store was reached and corrected.
    EXPECT_EQ(other.value("SELECT NOW_QTY FROM STORE_QTY WHERE STOCK_ID = 'W2'"), "0");
}

TEST_F(FleetStopTest, StopSignalStopsTheRunningStoreAndStartsNoMore) {
    int status = -1;
    std::string errors;
    {
        test::HeldRow till(held.definitionFile(), kHeldRow);
        test::RunningProgram program = fleet({});
        // Signals only once the update is blocked, so the stop lands inside the first store. The
        // loop also ends if the program does, or after 60 seconds.
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             program.running() && !correctionWaits() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(program.running()) << program.errors();
        program.signal(SIGTERM);
        status = program.wait(10s);
        errors = program.errors();
    }
    // The shell's convention for a signal: SIGTERM is 15, so 143.
    EXPECT_EQ(status, 128 + SIGTERM) << errors;
    EXPECT_NE(errors.find("a-held stopped"), std::string::npos) << errors;
    EXPECT_NE(errors.find("summary: 2 stores: 1 stopped, 1 not run"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("did not end by itself"), std::string::npos) << errors;
    // Still the starting 99: the second store was not begun.
    EXPECT_EQ(other.value("SELECT LEND_QTY FROM STORE_QTY WHERE STOCK_ID = 'W2'"), "99");
}

} // namespace
