#include "tests/e2e/HeldRow.h"
#include "tests/e2e/RunningProgram.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

using namespace vornel;
using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::string>>;

namespace {

struct StopCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int signal;
    // How the program names the stage and warehouse it stopped in.
    const char* where;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }

const char* const kWindowStoppedAt = "during the lent correction, warehouse W2:Second";
const char* const kBatchStoppedAt = "during lent correction, warehouse 2/2 W2:Second";

class StopSignalTest : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        fixture.execScript(test::kTwoWarehouseStock);
        fixture.exec("INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/05/03')");
    }

    // Whether a statement of the program's containing `text` waits.
    bool programWaitsIn(const char* text) {
        return fixture.connection()
                   .execute("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                            "AND MON$SQL_TEXT CONTAINING ? AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION",
                            {text})
                   .at(0, 0) != "0";
    }

    // Starts the program, signals it once `waits` says it waits on the till's row, and
    // gives its exit status and standard error.
    std::pair<int, std::string> stopWhile(const StopCase& c, const std::function<bool()>& waits) {
        test::RunningProgram program(c.program, c.args,
                                     {{"QT_QPA_PLATFORM", "offscreen"},
                                      {"VORNEL_CONNECTIONS", fixture.definitionFile().string()},
                                      {"VORNEL_ERROR_TIMEOUT", "0"}},
                                     fixture.folder());
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             program.running() && !waits() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(20ms);
        if (!program.running()) return {-1, "ended before the signal: " + program.errors()};
        program.signal(c.signal);
        // Generous, so a busy machine does not fail the test; the message tells a clean
        // stop from the watcher's last resort.
        int status = program.wait(10s);
        return {status, program.errors()};
    }

    test::TestDatabase fixture{"stop"};
};

} // namespace

// The program writes W1's lent quantity, then waits on W2's balance row, which a till
// holds in an open transaction. The signal must end it there: the waiting update rolled
// back, the scrap clean-up and W1 kept.
TEST_P(StopSignalTest, SignalEndsTheProgramWhileAStatementWaitsOnARow) {
    const StopCase& c = GetParam();
    std::pair<int, std::string> stopped;
    {
        test::HeldRow till(fixture.definitionFile(),
                     "UPDATE STORE_QTY SET NOW_QTY = NOW_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W2'");
        // W1's balance is committed, so a balance update still running is W2's.
        stopped = stopWhile(c, [&] {
            return fixture.value("SELECT LEND_QTY FROM STORE_QTY WHERE STOCK_ID = 'W1'") == "-1" &&
                   programWaitsIn("UPDATE STORE_QTY");
        });
    }
    auto [status, errors] = stopped;

    EXPECT_EQ(status, 128 + c.signal) << errors;
    EXPECT_NE(errors.find(c.where), std::string::npos) << errors;
    EXPECT_EQ(errors.find("did not end by itself"), std::string::npos) << errors;
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB"), "0");
    EXPECT_EQ(fixture.rows("SELECT STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY ORDER BY 1"),
              (Rows{{"W1", "99", "-1"}, {"W2", "99", "99"}}));
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, StopSignalTest,
    ::testing::Values(StopCase{"WindowSIGTERM", VORNEL_PROGRAM, {"P1", "-a"}, SIGTERM, kWindowStoppedAt},
                      StopCase{"WindowSIGINT", VORNEL_PROGRAM, {"P1", "-a"}, SIGINT, kWindowStoppedAt},
                      StopCase{"WindowSIGHUP", VORNEL_PROGRAM, {"P1", "-a"}, SIGHUP, kWindowStoppedAt},
                      StopCase{"BatchSIGTERM", VORNEL_BATCH, {"correct", "P1"}, SIGTERM, kBatchStoppedAt},
                      StopCase{"BatchSIGINT", VORNEL_BATCH, {"correct", "P1"}, SIGINT, kBatchStoppedAt},
                      StopCase{"BatchFullRunSIGTERM", VORNEL_BATCH, {"correct"}, SIGTERM, kBatchStoppedAt}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A stop while the window still starts up names start-up. The split-return probe is made
// to wait: SALBK_SUB becomes a view whose rows come from a procedure that first updates a
// row a till holds.
TEST_F(StopSignalTest, SignalDuringStartUpNamesStartUp) {
    fixture.execScript(R"(
        CREATE TABLE TILL_ROW (ID INTEGER);
        INSERT INTO TILL_ROW VALUES (1);
        DROP TABLE SALBK_SUB;
    )");
    fixture.exec("CREATE PROCEDURE SPLIT_RETURNS RETURNS (ASTOCK_ID VARCHAR(40), BSTOCK_ID VARCHAR(40), "
                 "ASTOCK_QTY NUMERIC(15,3), BSTOCK_QTY NUMERIC(15,3)) AS BEGIN "
                 "UPDATE TILL_ROW SET ID = ID; IF (1 = 0) THEN SUSPEND; END");
    fixture.exec("CREATE VIEW SALBK_SUB AS SELECT * FROM SPLIT_RETURNS");

    std::pair<int, std::string> stopped;
    {
        test::HeldRow till(fixture.definitionFile(), "UPDATE TILL_ROW SET ID = ID");
        stopped = stopWhile({"WindowStartUpSIGHUP", VORNEL_PROGRAM, {"P1", "-a"}, SIGHUP, ""},
                            [&] { return programWaitsIn("SALBK_SUB"); });
    }
    auto [status, errors] = stopped;

    EXPECT_EQ(status, 128 + SIGHUP) << errors;
    EXPECT_NE(errors.find("Vornel: stopped by SIGHUP during start-up; the statement in progress "
                          "was rolled back"),
              std::string::npos)
        << errors;
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB"), "1");
}
