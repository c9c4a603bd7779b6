#include "db/DbError.h"
#include "recount/check/DriftCheck.h"
#include "tests/recount/EngineFixture.h"

#include <ibase.h>

using namespace vornel;
using test::EngineTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// A stop asked for through the progress ends the work at the next warehouse, as a
// cancelled statement does: what was written stays, nothing after it is.
class StopRequestTest : public EngineTest {
protected:
    void SetUp() override {
        fixture->execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
            INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, LEND_QTY) VALUES ('P1', 'Y', 99);
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 0, 99, 99);
            INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 99, 99);
            INSERT INTO LEND_SUB VALUES ('P1', 'W1', 5, '2024/01/02');
            INSERT INTO LEND_SUB VALUES ('P1', 'W2', 6, '2024/01/02');
        )");
        window.stopAfterWarehouses = 1;
    }

    static void expectCancelled(const std::function<void()>& work) {
        try {
            work();
            ADD_FAILURE() << "the work should have stopped";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.hasCode(isc_cancelled)) << e.what();
        }
    }
};

TEST_F(StopRequestTest, CorrectionStopsAtTheNextWarehouse) {
    run.prepare();
    expectCancelled([&] { run.onHand(); });
    EXPECT_EQ(window.warehouses, (std::vector<std::string>{"W1:Main", "W2:Second"}));
    // The first warehouse's lent pass was written; the second, the roll-ups and the on-hand
    // passes were not.
    EXPECT_EQ(fixture->rows("SELECT STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY ORDER BY STOCK_ID"),
              (Rows{{"W1", "99", "-5"}, {"W2", "99", "99"}}));
    EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM PRODUCT"), "99");
}

TEST_F(StopRequestTest, CheckStopsAtTheNextWarehouse) {
    expectCancelled([&] { recount::checkDrift(database.connection(), std::nullopt, &window); });
    EXPECT_EQ(window.warehouses, (std::vector<std::string>{"W1:Main", "W2:Second"}));
}

} // namespace
