/*
 * Checks SqlConnection::cancel() on a live database, once while a statement waits for a row and
 * once before the connection was ever opened. In the first test one thread holds the row, a second
 * waits for it, and the main thread cancels; a promise and atomic flags keep them in step. Both
 * tests also check that the connection stays cancelled and that the data is as it was before the
 * cancelled work.
 */
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace vornel;
using namespace std::chrono_literals;

namespace {

class CancelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.exec("INSERT INTO PRODUCT (PROD_ID, NOW_QTY, STD_COST) VALUES ('P1', 10, 1)");
    }

    // Whether another attachment has a statement running, as one waiting on a row does.
    bool statementRunningElsewhere() {
        // Leaving out the own attachment matters: this query is itself running and would keep the
        // count above zero.
        return fixture.value("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                             "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION") != "0";
    }

    // Declared before connection, so the database exists before its definition file is asked for
    // and outlives the connection.
    test::TestDatabase fixture{"cancel"};
    db::SqlConnection connection{fixture.definitionFile()};
};

TEST_F(CancelTest, StatementWaitingOnARowIsRolledBackAndLaterOnesFailAtOnce) {
    connection.execute("UPDATE PRODUCT SET NOW_QTY = 20 WHERE PROD_ID = 'P1'");

    // A till holds P1's row until told to let go, then commits its own change.
    std::promise<void> letGo;
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread till([&] {
        db::SqlConnection other(fixture.definitionFile());
        other.transaction([&](const db::SqlConnection::QueryFn& query) {
            query("UPDATE PRODUCT SET STD_COST = 2 WHERE PROD_ID = 'P1'", {});
            // Set after the update, when the row is already locked; the main thread starts the
            // second update only then, so that one has to wait.
            held = true;
            letGo.get_future().wait();
            // Set before the function returns and so before the commit frees the row. An update
            // that ended because of the commit therefore finds released true.
            released = true;
        });
    });
    while (!held) std::this_thread::sleep_for(1ms);

    std::atomic<bool> endedWhileHeld{false};
    std::future<std::exception_ptr> waiting = std::async(std::launch::async, [&] {
        try {
            connection.execute("UPDATE PRODUCT SET NOW_QTY = 30 WHERE PROD_ID = 'P1'");
        } catch (...) {
            endedWhileHeld = !released;
            // Hands the exception over as a value, to be examined after the till has been joined.
            return std::current_exception();
        }
        return std::exception_ptr();
    });
    while (!statementRunningElsewhere()) std::this_thread::sleep_for(10ms);

    // Called from this thread while the other one is still inside execute() on the same
    // connection.
    connection.cancel();
    // Bounded only so that a cancel that does not reach the server fails the test
    // instead of hanging it.
    EXPECT_EQ(waiting.wait_for(20s), std::future_status::ready);
    // Has to come before get(): had the cancel failed, the update would wait for the till and the
    // till for this promise.
    letGo.set_value();
    std::exception_ptr failure = waiting.get();
    // Joined ahead of the first ASSERT, which may leave the test early; destroying a thread that
    // is still joinable terminates the process.
    till.join();

    ASSERT_TRUE(failure) << "the waiting update should have been cancelled";
    try {
        std::rethrow_exception(failure);
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.hasCode(isc_cancelled)) << e.what();
        // A cancel must not look like a conflict, which is the kind of failure that gets a
        // statement run again.
        EXPECT_FALSE(e.isConcurrencyConflict()) << e.what();
    }
    EXPECT_TRUE(endedWhileHeld) << "the update ended only when the row was let go";
    EXPECT_TRUE(connection.cancelled());

    try {
        connection.execute("SELECT 1 FROM RDB$DATABASE");
        ADD_FAILURE() << "a statement after the cancel should fail";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.hasCode(isc_cancelled)) << e.what();
    }
    // The earlier commit and the till's stay; the cancelled update left nothing.
    EXPECT_EQ(fixture.rows("SELECT NOW_QTY, STD_COST FROM PRODUCT WHERE PROD_ID = 'P1'"),
              (std::vector<std::vector<std::string>>{{"20", "2"}}));
}

TEST_F(CancelTest, CancelledBeforeConnectingNeverConnects) {
    db::SqlConnection unopened(fixture.definitionFile());
    unopened.cancel();
    // Had this reached the server the table would be empty; the count of 1 at the end shows that
    // it did not.
    EXPECT_THROW(unopened.execute("DELETE FROM PRODUCT"), db::DbError);
    EXPECT_THROW(unopened.readOnly([](const db::SqlConnection::QueryFn&) {}), db::DbError);
    EXPECT_FALSE(unopened.connected());
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM PRODUCT"), "1");
}

} // namespace
