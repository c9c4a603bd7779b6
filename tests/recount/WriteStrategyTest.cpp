#include "bench/EveryRowCorrection.h"
#include "recount/RecountError.h"
#include "tests/recount/EngineFixture.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace vornel;
using test::EngineTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Drift, products that keep no stock, a "/" warehouse, a missing balance row and
// quantities with a fourth decimal that the balance columns must round.
const char* kDriftedStore = R"(
    DROP TABLE CHGQTY_SUB;
    CREATE TABLE CHGQTY_SUB (PROD_ID VARCHAR(40), STOCK_ID VARCHAR(40), E_QTY NUMERIC(15,4), BILL_DATE VARCHAR(10));
    DROP TABLE LEND_SUB;
    CREATE TABLE LEND_SUB (PROD_ID VARCHAR(40), STOCK_ID VARCHAR(40), QTY NUMERIC(15,4), BILL_DATE VARCHAR(10));
    INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
    INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
    INSERT INTO STOCK_ITEM VALUES ('W/3', 'Consignment');
    INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 5, 5, 5);
    INSERT INTO PRODUCT VALUES ('P2', 'Kit', 'N', 'Y', 1, 7, 7, 7);
    INSERT INTO PRODUCT VALUES ('P3', 'Cup', 'Y', 'N', 1, NULL, NULL, NULL);
    INSERT INTO PD_BOM VALUES ('P2', 'A', 2.5);
    INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 3, 1);
    INSERT INTO STORE_QTY VALUES ('P1', 'W2', 4, 4, 0);
    INSERT INTO STORE_QTY VALUES ('P1', 'W/3', 1, 9, 2);
    INSERT INTO STORE_QTY VALUES ('P2', 'W1', 3, 9, 9);
    INSERT INTO STORE_QTY VALUES ('P2', 'W2', 2, 2, 0);
    INSERT INTO STORE_QTY VALUES ('P3', 'W1', NULL, 8, 0);
    INSERT INTO CHGQTY_SUB VALUES ('P1', 'W1', 0.0625, '2024/03/01');
    INSERT INTO CHGQTY_SUB VALUES ('P3', 'W1', -1.0005, '2024/03/01');
    INSERT INTO LEND_SUB VALUES ('P1', 'W2', 1.0625, '2024/03/02');
    INSERT INTO SAL_SUB VALUES ('P2', 'W1', 1, 0, '2024/03/01');
    INSERT INTO MOVE_SUB VALUES ('P3', 'W1', 'W2', 1, '2024/03/03');
)";

class WriteStrategyTest : public EngineTest {
protected:
    void SetUp() override { fixture->execScript(kDriftedStore); }

    static Rows state(test::TestDatabase& db) {
        Rows all = db.rows("SELECT PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, LEND_QTY FROM STORE_QTY "
                           "ORDER BY PROD_ID, STOCK_ID");
        Rows totals = db.rows("SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT "
                              "ORDER BY PROD_ID");
        all.insert(all.end(), totals.begin(), totals.end());
        return all;
    }

    // Executions of balance writes and of product-total writes a run sends.
    struct Writes { int balances = 0; int totals = 0; };
    Writes countWrites(db::SqlConnection& connection) {
        auto writes = std::make_shared<Writes>();
        connection.setObserver([writes](std::string_view sql, std::chrono::nanoseconds) {
            if (sql.find("UPDATE STORE_QTY SET") != std::string_view::npos) ++writes->balances;
            if (sql.find("UPDATE PRODUCT SET") != std::string_view::npos) ++writes->totals;
        });
        run.correct();
        connection.setObserver(nullptr);
        return *writes;
    }
};

} // namespace

TEST_F(WriteStrategyTest, BothStrategiesLeaveIdenticalBalancesAndTotals) {
    // The baseline on a second copy of the same store.
    test::TestDatabase baselineDb("baseline");
    baselineDb.execScript(kDriftedStore);
    db::Database baseline(baselineDb.definitionFile());
    test::RecordingProgress baselineWindow;
    recount::CorrectionRun everyRow(baseline, recount::RunScope::allProducts(), baselineWindow,
                                    baselineWindow);
    bench::correctEveryRow(everyRow.context());

    Writes first = countWrites(database.connection());
    EXPECT_EQ(state(*fixture), state(baselineDb));
    EXPECT_EQ(window.log, baselineWindow.log);
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W1'"), "10.063");
    EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W2'"), "-1.063");
    EXPECT_GT(first.balances, 0);

    // A second run changes nothing. Its one balance statement is for P3's transfer into
    // W2, where P3 has no balance row (it matches none); each total is one statement.
    window.log.clear();
    Writes second = countWrites(database.connection());
    EXPECT_EQ(second.balances, 1);
    EXPECT_EQ(second.totals, 3);
    EXPECT_EQ(state(*fixture), state(baselineDb));
    EXPECT_EQ(window.log, baselineWindow.log); // every log line is still there
}

TEST_F(WriteStrategyTest, DuplicateBalanceRowStopsTheRunBeforeAnythingChanges) {
    fixture->exec("INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 0, 0)");
    const auto before = state(*fixture);
    try {
        run.correct();
        FAIL() << "the run should refuse the duplicate row";
    } catch (const recount::RecountError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("('P1' in 'W2': 2 rows); nothing was changed"));
    }
    EXPECT_EQ(state(*fixture), before);
    EXPECT_EQ(fixture->rows("SELECT NOW_QTY, BEFORE_QTY, LEND_QTY FROM PRODUCT WHERE PROD_ID = 'P1'"),
              (Rows{{"5", "5", "5"}}));
}

// The server compares ids padded with blanks: a total whose id carries a trailing blank
// belongs to the balance row without one, and the other way round. The correction must
// land on the row's true value, not add the total on top of it. (The lent view has no
// opening-balance branch, so its totals carry the documents' form of the id.)
TEST_F(WriteStrategyTest, IdsThatDifferOnlyByTrailingBlanksMeetTheirBalanceRow) {
    for (const auto& [balanceId, documentId] : {std::pair{"Q1", "Q1 "}, std::pair{"Q2 ", "Q2"}}) {
        SCOPED_TRACE(std::string("balance '") + balanceId + "', document '" + documentId + "'");
        fixture->exec(std::string("INSERT INTO PRODUCT VALUES ('") + balanceId + "', 'Pad', 'Y', 'N', 1, 0, 0, 0)");
        fixture->exec(std::string("INSERT INTO STORE_QTY VALUES ('") + balanceId + "', 'W1', 10, 50, -5)");
        fixture->exec(std::string("INSERT INTO SAL_SUB VALUES ('") + documentId + "', 'W1', 3, 0, '2024/03/01')");
        fixture->exec(std::string("INSERT INTO LEND_SUB VALUES ('") + documentId + "', 'W1', 2, '2024/03/01')");
    }
    run.correct();
    EXPECT_EQ(fixture->rows("SELECT NOW_QTY, LEND_QTY FROM STORE_QTY WHERE PROD_ID IN ('Q1', 'Q2') ORDER BY PROD_ID"),
              (Rows{{"7", "-2"}, {"7", "-2"}}));
}
