#include "db/Database.h"
#include "db/DbError.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vornel;
using namespace std::chrono_literals;

namespace {

class ConflictTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.exec("INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('P1', 10)");
    }

    // Holds P1's row in an open transaction of another connection for `hold`, then
    // commits its change, as a till does.
    std::thread holdRow(std::chrono::milliseconds hold) {
        std::thread holder([this, hold] {
            db::SqlConnection till(fixture.definitionFile());
            till.transaction([&](const db::SqlConnection::QueryFn& query) {
                query("UPDATE PRODUCT SET NOW_QTY = NOW_QTY - 1 WHERE PROD_ID = 'P1'", {});
                held = true;
                std::this_thread::sleep_for(hold);
            });
        });
        while (!held) std::this_thread::sleep_for(1ms);
        return holder;
    }

    test::TestDatabase fixture{"conflict"};
    db::SqlConnection connection{fixture.definitionFile()};
    std::atomic<bool> held{false};
};

TEST_F(ConflictTest, StatementThatMeetsACommittedChangeIsRunAgainAndKeepsIt) {
    std::thread till = holdRow(200ms);
    // Waits on the till's row; once the till commits, the statement runs again on the
    // committed value: run again by us after the engine's conflict, or, where read committed
    // reads one snapshot a statement (4.0 on), restarted by the server itself.
    connection.execute("UPDATE PRODUCT SET NOW_QTY = NOW_QTY + 5 WHERE PROD_ID = 'P1'");
    till.join();
    if (!connection.serverVersion().atLeast(4, 0)) EXPECT_GE(connection.counters().retries, 1u);
    EXPECT_EQ(fixture.value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = 'P1'"), "14");
}

TEST_F(ConflictTest, ConflictIsToldByItsCodeOnceTheRetriesAreSpent) {
    connection.setConflictRetry({1, 1ms, 1ms});
    std::thread till = holdRow(200ms);
    try {
        // A snapshot meets the till's change as a conflict on every server version.
        connection.retriedSnapshotTransaction([](const db::SqlConnection::QueryFn& query) {
            query("UPDATE PRODUCT SET NOW_QTY = 0 WHERE PROD_ID = 'P1'", {});
        });
        ADD_FAILURE() << "the update should have met the till's change";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConcurrencyConflict()) << e.what();
        EXPECT_TRUE(e.hasCode(isc_update_conflict)) << e.what();
        EXPECT_EQ(e.statement(), "UPDATE PRODUCT SET NOW_QTY = 0 WHERE PROD_ID = 'P1'");
        EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos)
            << e.what();
    }
    till.join();
    EXPECT_EQ(fixture.value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = 'P1'"), "9");
}

TEST_F(ConflictTest, OtherFailuresAreNotRetriedAndCarryTheirCodes) {
    try {
        connection.execute("SELECT NO_SUCH_COLUMN FROM PRODUCT");
        ADD_FAILURE() << "the query should fail";
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.isConcurrencyConflict());
        EXPECT_EQ(e.sqlCode(), -206) << e.what();
        EXPECT_FALSE(e.engineCodes().empty());
        EXPECT_EQ(e.statement(), "SELECT NO_SUCH_COLUMN FROM PRODUCT");
    }
    EXPECT_EQ(connection.counters().retries, 0u);
}

} // namespace
