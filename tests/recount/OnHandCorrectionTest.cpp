#include "db/DbError.h"
#include "tests/recount/EngineFixture.h"

using namespace vornel;
using test::EngineTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class OnHandCorrectionTest : public EngineTest {
protected:
    void SetUp() override {
        fixture->execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
            INSERT INTO STOCK_ITEM VALUES ('W/3', 'Consignment');
            INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO PRODUCT VALUES ('P2', 'Kit', 'N', 'Y', 1, 7, 7, 7);
            INSERT INTO PRODUCT VALUES ('P3', 'Set', 'N', 'Y', 7, 7, 7, 7);
            INSERT INTO PRODUCT VALUES ('P4', 'Fee', 'N', 'N', 5, 7, 7, 7);
            INSERT INTO PRODUCT VALUES ('P5', 'Cup', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO PD_BOM VALUES ('P2', 'A', 2.5);
            INSERT INTO PD_BOM VALUES ('P2', 'B', 1.25);
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 999, 50);
            INSERT INTO STORE_QTY VALUES ('P1', 'W2', 5, 999, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W/3', 1, 4, 0);
            INSERT INTO STORE_QTY VALUES ('P2', 'W1', 3, 9, 9);
            INSERT INTO STORE_QTY VALUES ('P2', 'W2', 2, 8, 1);
            INSERT INTO STORE_QTY VALUES ('P5', 'W1', 1, 999, 0);
            INSERT INTO SAL_SUB VALUES ('P1', 'W1', 2, 0, '2024/03/01');
            INSERT INTO SALBK_SUB VALUES ('P1', 'W1', 5, 1, 'W2', 'W1', 3, 2, '2024/03/02');
            INSERT INTO MOVE_SUB VALUES ('P1', 'W1', 'W2', 1.063, '2024/03/03');
            INSERT INTO SAL_SUB VALUES ('P2', 'W1', 1, 0, '2024/03/01');
            INSERT INTO LEND_SUB VALUES ('P1', 'W1', 2, '2024/03/04');
            INSERT INTO VOID_SUB VALUES (NULL, 'W1', 100, '2024/03/05');
            INSERT INTO VOID_SUB VALUES (NULL, 'W2', 100, '2024/03/05');
            -- Movements without a balance row: logged, nothing inserted.
            INSERT INTO VOID_SUB VALUES ('P5', 'W2', 1, '2024/03/05');
        )");
    }

    // What the window does at start-up.
    void probe() { run.prepare(); }

    Rows balances() {
        return fixture->rows(
            "SELECT PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY ORDER BY PROD_ID, STOCK_ID");
    }
    Rows products() {
        return fixture->rows(
            "SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT ORDER BY PROD_ID");
    }
};

const Rows kCorrectedBalances = {
    {"P1", "W/3", "4", "0"},    {"P1", "W1", "9.937", "-2"}, {"P1", "W2", "9.063", "0"},
    {"P2", "W1", "0", "0"},     {"P2", "W2", "0", "0"},      {"P5", "W1", "1", "0"}};
const Rows kCorrectedProducts = {{"P1", "23", "16", "-2", "1"},
                                 {"P2", "0", "5", "0", "3.75"},
                                 {"P3", "0", "0", "0", "<null>"},
                                 {"P4", "0", "0", "0", "5"},
                                 {"P5", "1", "1", "0", "1"}};

} // namespace

TEST_F(OnHandCorrectionTest, AllProductsCorrectsEveryBalanceAndTotal) {
    probe();
    ASSERT_TRUE(run.splitReturns());
    run.onHand();

    EXPECT_EQ(balances(), kCorrectedBalances);
    EXPECT_EQ(products(), kCorrectedProducts);
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM VOID_SUB"), "1");
    EXPECT_EQ(window.log,
              (std::vector<std::string>{
                  "品號:P1  數量:-2", "請稍待3-6分鐘,視主機速度而定...!", "階段作業完成...!",
                  "品號:P1  數量:9.937", "品號:P2  數量:2", "品號:P5  數量:1",
                  "品號:P1  數量:9.063", "品號:P2  數量:2", "品號:P5  數量:-1",
                  "請稍待3-6分鐘,視主機速度而定...!", "QTY ...1 !", "QTY ...2 !", "QTY ...3 !",
                  "QTY ...51 !", "QTY ...6 !", "階段作業完成...!"}));
    EXPECT_EQ(window.warehouseGauge.value, 3);
    // Both views of every recounted warehouse, the lent one built first.
    EXPECT_EQ(fixture->rows("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR "
                            "IS NOT NULL ORDER BY RDB$RELATION_ID"),
              (Rows{{"VIEW_LW1"}, {"VIEW_LW2"}, {"VIEW_W1"}, {"VIEW_W2"}}));
    // What the front ends report: "W/3" is passed over; the stages in the order they ran.
    const recount::RunResult result = run.result();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.warehousesRecounted, 2);
    std::vector<recount::Stage> ran;
    for (const recount::StageTime& stage : result.stageTimes) ran.push_back(stage.stage);
    EXPECT_EQ(ran, (std::vector<recount::Stage>{recount::Stage::ScrapCleanUp, recount::Stage::LentPasses,
                                                recount::Stage::LentRollUp, recount::Stage::OnHandPasses,
                                                recount::Stage::OnHandRollUp}));
}

TEST_F(OnHandCorrectionTest, SingleProductCorrectsOnlyTheTarget) {
    probe();
    singleProduct("P1");
    run.onHand();

    Rows expectedBalances = kCorrectedBalances;
    expectedBalances[3] = {"P2", "W1", "9", "9"};
    expectedBalances[4] = {"P2", "W2", "8", "1"};
    expectedBalances[5] = {"P5", "W1", "999", "0"};
    EXPECT_EQ(balances(), expectedBalances);
    auto totals = products();
    EXPECT_EQ(totals[0], kCorrectedProducts[0]);
    EXPECT_EQ(totals[1], (std::vector<std::string>{"P2", "7", "7", "7", "1"}));
    // Scrap lines without a product go in every warehouse, not only the target's.
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM VOID_SUB"), "1");
    EXPECT_EQ(window.log,
              (std::vector<std::string>{
                  "品號:P1  數量:-2", "請稍待3-6分鐘,視主機速度而定...!", "QTY RESET2...!",
                  "階段作業完成...!", "品號:P1  數量:9.937", "品號:P1  數量:9.063",
                  "請稍待3-6分鐘,視主機速度而定...!", "QTY RESET...!", "BEFORE_QTY RESET...!",
                  "TEMP FILE RESET...!", "階段作業完成...!"}));
}

TEST_F(OnHandCorrectionTest, SingleProductRollUpCases) {
    struct Case { const char* product; std::vector<std::string> expected; };
    fixture->exec("INSERT INTO PRODUCT VALUES ('P6', 'New', 'Y', 'N', 1, 7, 7, 7)");
    // 'N' with MS 'Y' gets its bill-of-materials cost; no balance rows give 0 totals.
    for (const auto& c : {Case{"P2", {"P2", "0", "5", "0", "3.75"}},
                          Case{"P3", {"P3", "0", "0", "0", "<null>"}},
                          Case{"P4", {"P4", "0", "0", "0", "5"}},
                          Case{"P6", {"P6", "0", "0", "0", "1"}}}) {
        SCOPED_TRACE(c.product);
        singleProduct(c.product);
        run.onHand();
        EXPECT_EQ(fixture->rows(std::string("SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST "
                                            "FROM PRODUCT WHERE PROD_ID = '") + c.product + "'"),
                  Rows{c.expected});
    }
}

TEST_F(OnHandCorrectionTest, FailureMidRunKeepsWhatWasWrittenAndASecondRunRebuilds) {
    fixture->execScript(R"(
        INSERT INTO STOCK_ITEM VALUES ('W4', 'Fourth');
        INSERT INTO STORE_QTY VALUES ('P1', 'W4', 500, 0, 0);
        ALTER TABLE STORE_QTY ADD CONSTRAINT W4_LIMIT CHECK (STOCK_ID <> 'W4' OR NOW_QTY < 100);
    )");
    probe();
    EXPECT_THROW(run.onHand(), db::DbError);
    // W1 and W2 were recounted; the third recounted warehouse failed; no roll-up ran.
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W1'"), "9.937");
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W4'"), "0");
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = 'P1'"), "0");
    EXPECT_EQ(window.log.back(), "品號:P1  數量:500");

    fixture->exec("ALTER TABLE STORE_QTY DROP CONSTRAINT W4_LIMIT");
    fixture->exec("UPDATE STORE_QTY SET NOW_QTY = 0");
    run.onHand();
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W4'"), "500");
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = 'P1'"), "519");
}
