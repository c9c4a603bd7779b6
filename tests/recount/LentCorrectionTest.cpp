#include "db/DbError.h"
#include "recount/RecountError.h"
#include "tests/recount/EngineFixture.h"

using namespace vornel;
using test::EngineTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class LentCorrectionTest : public EngineTest {
protected:
    void SetUp() override {
        fixture->execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
            INSERT INTO STOCK_ITEM VALUES ('W/3', 'Consignment');
            INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, LEND_QTY) VALUES ('P1', 'Y', 100);
            INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, LEND_QTY) VALUES ('P2', 'N', 100);
            INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, LEND_QTY) VALUES ('P3', 'Y', 100);
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 0, 0, 50);
            INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 0, 50);
            INSERT INTO STORE_QTY VALUES ('P1', 'W/3', 0, 0, 7);
            INSERT INTO STORE_QTY VALUES ('P2', 'W1', 0, 0, 50);
            INSERT INTO STORE_QTY VALUES ('P2', 'W2', 0, 0, 50);
            INSERT INTO STORE_QTY VALUES ('P3', 'W1', 0, 0, 9);
            INSERT INTO LEND_SUB VALUES ('P1', 'W1', 5, '2024/01/02');
            INSERT INTO LENDBK_SUB VALUES ('P1', 'W1', 2, '2024/01/09');
            INSERT INTO LEND_SUB VALUES ('P1', 'W2', 1.5, '2024/01/02');
            INSERT INTO LEND_SUB VALUES ('P1', 'W2', 8, NULL);
            INSERT INTO LEND_SUB VALUES ('P1', 'W/3', 3, '2024/01/02');
            INSERT INTO LEND_SUB VALUES ('P2', 'W1', 4, '2024/01/02');
        )");
    }

    Rows balances() {
        return fixture->rows("SELECT PROD_ID, STOCK_ID, LEND_QTY FROM STORE_QTY ORDER BY PROD_ID, STOCK_ID");
    }
    Rows totals() { return fixture->rows("SELECT PROD_ID, LEND_QTY FROM PRODUCT ORDER BY PROD_ID"); }
};

} // namespace

TEST_F(LentCorrectionTest, AllProductsRecountsEachWarehouseAndRollsUp) {
    run.lent();
    EXPECT_EQ(balances(), (Rows{{"P1", "W/3", "7"}, {"P1", "W1", "-3"}, {"P1", "W2", "-1.5"},
                                {"P2", "W1", "0"}, {"P2", "W2", "0"}, {"P3", "W1", "9"}}));
    // "/" warehouses are not recounted but their balances count; a missing row adds 0.
    EXPECT_EQ(totals(), (Rows{{"P1", "2.5"}, {"P2", "0"}, {"P3", "9"}}));
    EXPECT_EQ(window.log, (std::vector<std::string>{"品號:P1  數量:-3", "品號:P2  數量:-4",
                                                    "品號:P1  數量:-1.5",
                                                    "請稍待3-6分鐘,視主機速度而定...!",
                                                    "階段作業完成...!"}));
    EXPECT_EQ(window.warehouses, (std::vector<std::string>{"W/3:Consignment", "W1:Main", "W2:Second"}));
    EXPECT_EQ(window.warehouseGauge.maximum, 3);
    EXPECT_EQ(window.warehouseGauge.value, 3);
    EXPECT_EQ(fixture->rows("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR "
                            "IS NOT NULL ORDER BY 1"),
              (Rows{{"VIEW_LW1"}, {"VIEW_LW2"}}));
}

TEST_F(LentCorrectionTest, SingleProductWritesOnlyTheTarget) {
    singleProduct("P1");
    run.lent();
    EXPECT_EQ(balances(), (Rows{{"P1", "W/3", "7"}, {"P1", "W1", "-3"}, {"P1", "W2", "-1.5"},
                                {"P2", "W1", "50"}, {"P2", "W2", "50"}, {"P3", "W1", "9"}}));
    EXPECT_EQ(totals(), (Rows{{"P1", "2.5"}, {"P2", "100"}, {"P3", "100"}}));
    EXPECT_EQ(window.log, (std::vector<std::string>{"品號:P1  數量:-3", "品號:P1  數量:-1.5",
                                                    "請稍待3-6分鐘,視主機速度而定...!",
                                                    "QTY RESET2...!", "階段作業完成...!"}));
}

TEST_F(LentCorrectionTest, SingleProductCases) {
    struct Case { const char* product; Rows expectedTotals; };
    // 'N' is zeroed whatever its lines say; an unknown id changes nothing; a product without
    // balance rows gets 0.
    fixture->exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, LEND_QTY) VALUES ('P4', 'Y', 100)");
    for (const auto& c : {Case{"P2", {{"P1", "100"}, {"P2", "0"}, {"P3", "100"}, {"P4", "100"}}},
                          Case{"NOPE", {{"P1", "100"}, {"P2", "0"}, {"P3", "100"}, {"P4", "100"}}},
                          Case{"P4", {{"P1", "100"}, {"P2", "0"}, {"P3", "100"}, {"P4", "0"}}}}) {
        SCOPED_TRACE(c.product);
        window.log.clear();
        singleProduct(c.product);
        run.lent();
        EXPECT_EQ(totals(), c.expectedTotals);
        EXPECT_EQ(window.log.back(), "階段作業完成...!");
    }
    EXPECT_EQ(fixture->rows("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'P2'"), (Rows{{"0"}, {"0"}}));
}

TEST_F(LentCorrectionTest, NullTotalOrNullProductStopsTheRunAndKeepsWhatWasWritten) {
    // Rows come in product order: P9 fails after P1 was written, a null id before it.
    struct Case { const char* line; bool engineError; const char* p1InW1; };
    for (const auto& c : {Case{"INSERT INTO LEND_SUB VALUES ('P9', 'W1', NULL, '2024/01/02')", false, "-3"},
                          Case{"INSERT INTO LEND_SUB VALUES (NULL, 'W1', 1, '2024/01/02')", true, "50"}}) {
        SCOPED_TRACE(c.line);
        fixture->exec("UPDATE STORE_QTY SET LEND_QTY = 50 WHERE STOCK_ID = 'W1'");
        fixture->exec("DELETE FROM LEND_SUB WHERE PROD_ID = 'P9' OR PROD_ID IS NULL");
        fixture->exec(c.line);
        window.log.clear();
        if (c.engineError)
            EXPECT_THROW(run.lent(), recount::RecountError);
        else
            EXPECT_THROW(run.lent(), db::DbError);
        // The rows before the failing one were written; the roll-up never ran.
        EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W1'"), c.p1InW1);
        EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM PRODUCT WHERE PROD_ID = 'P1'"), "100");
        EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "階段作業完成...!"), 0);
    }
}

TEST_F(LentCorrectionTest, EmptyWarehouseListZeroesEveryTotal) {
    fixture->exec("DELETE FROM STOCK_ITEM");
    run.lent();
    EXPECT_EQ(window.warehouseGauge.maximum, 0);
    EXPECT_EQ(window.warehouseGauge.value, 0);
    EXPECT_EQ(totals(), (Rows{{"P1", "0"}, {"P2", "0"}, {"P3", "0"}}));
    EXPECT_EQ(window.log.size(), 2u);
}
