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
        fixture.execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
            INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 99, 99);
            INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 99, 99);
            INSERT INTO LEND_SUB VALUES ('P1', 'W1', 1, '2024/05/02');
            INSERT INTO LEND_SUB VALUES ('P1', 'W2', 2, '2024/05/02');
            INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/05/03');
        )");
    }

    // Whether the program's update waits on the row the till holds: W1's is committed,
    // so a balance update still running is W2's.
    bool programWaits() {
        return fixture.value("SELECT LEND_QTY FROM STORE_QTY WHERE STOCK_ID = 'W1'") == "-1" &&
               fixture.value("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                             "AND MON$SQL_TEXT CONTAINING 'UPDATE STORE_QTY' "
                             "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION") != "0";
    }

    test::TestDatabase fixture{"stop"};
};

} // namespace

// The program writes W1's lent quantity, then waits on W2's balance row, which a till
// holds in an open transaction. The signal must end it there: the waiting update rolled
// back, the scrap clean-up and W1 kept.
TEST_P(StopSignalTest, SignalEndsTheProgramWhileAStatementWaitsOnARow) {
    const StopCase& c = GetParam();
    std::promise<void> letGo;
    std::promise<void> holding;
    struct LetGo {};
    std::thread till([&] {
        db::SqlConnection other(fixture.definitionFile());
        try {
            other.transaction([&](const db::SqlConnection::QueryFn& query) {
                query("UPDATE STORE_QTY SET NOW_QTY = NOW_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W2'",
                      {});
                holding.set_value();
                letGo.get_future().wait();
                throw LetGo{}; // rolled back: nothing of the till's stays
            });
        } catch (const LetGo&) {
        }
    });
    holding.get_future().wait();

    int status = -1;
    std::string errors;
    {
        test::RunningProgram program(c.program, c.args,
                                     {{"QT_QPA_PLATFORM", "offscreen"},
                                      {"VORNEL_CONNECTIONS", fixture.definitionFile().string()},
                                      {"VORNEL_ERROR_TIMEOUT", "0"}},
                                     fixture.folder());
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             program.running() && !programWaits() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(program.running()) << program.errors();
        program.signal(c.signal);
        // Generous, so a busy machine does not fail the test; the message below tells a
        // clean stop from the watcher's last resort.
        status = program.wait(10s);
        errors = program.errors();
    }
    letGo.set_value();
    till.join();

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
                      StopCase{"BatchSIGTERM", VORNEL_BATCH, {"P1"}, SIGTERM, kBatchStoppedAt},
                      StopCase{"BatchSIGINT", VORNEL_BATCH, {"P1"}, SIGINT, kBatchStoppedAt},
                      StopCase{"BatchFullRunSIGTERM", VORNEL_BATCH, {}, SIGTERM, kBatchStoppedAt}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
