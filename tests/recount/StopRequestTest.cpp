#include "db/DbError.h"
#include "recount/check/BalanceExplanation.h"
#include "recount/check/DriftCheck.h"
#include "tests/recount/EngineFixture.h"

#include <ibase.h>

using namespace vornel;
using test::DriftedStockTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// A stop asked for through the progress ends the work at the next warehouse, as a
// cancelled statement does: what was written stays, nothing after it is.
class StopRequestTest : public DriftedStockTest {
protected:
    void SetUp() override { window.stopAfterWarehouses = 2; }

    Rows balances(const std::string& where) {
        return fixture->rows("SELECT PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY " + where +
                             " ORDER BY PROD_ID, STOCK_ID");
    }
    Rows products() { return fixture->rows("SELECT * FROM PRODUCT ORDER BY PROD_ID"); }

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
    const Rows untouched = balances("WHERE STOCK_ID NOT IN ('A01', 'A02')");
    const Rows onHand = fixture->rows("SELECT PROD_ID, STOCK_ID, NOW_QTY FROM STORE_QTY ORDER BY 1, 2");
    const Rows master = products();
    run.prepare();
    expectCancelled([&] { run.correct(); });
    EXPECT_EQ(window.warehouses, (std::vector<std::string>{"A01:總倉", "A02:台北門市", "A03:台中門市"}));
    // The lent passes of the first two warehouses were written (A02's lent T100 goes from -1
    // to its lending lines' -2); the third, the roll-ups and the on-hand passes were not.
    EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A02'"), "-2");
    EXPECT_EQ(balances("WHERE STOCK_ID NOT IN ('A01', 'A02')"), untouched);
    EXPECT_EQ(fixture->rows("SELECT PROD_ID, STOCK_ID, NOW_QTY FROM STORE_QTY ORDER BY 1, 2"), onHand);
    EXPECT_EQ(products(), master);
}

TEST_F(StopRequestTest, CheckAndExplanationStopAtTheNextWarehouse) {
    expectCancelled([&] { recount::checkDrift(database.connection(), recount::RunScope::allProducts(), &window); });
    EXPECT_EQ(window.warehouses, (std::vector<std::string>{"A01:總倉", "A02:台北門市", "A03:台中門市"}));
    test::RecordingProgress explaining;
    explaining.stopAfterWarehouses = 2;
    db::SqlConnection connection(fixture->definitionFile());
    expectCancelled([&] { recount::explainBalance(connection, "T100", std::nullopt, &explaining); });
    EXPECT_EQ(explaining.warehouses, window.warehouses);
}

} // namespace
