#include "db/DbError.h"
#include "tests/recount/EngineFixture.h"

using namespace vornel;
using test::DriftedStockTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class OnHandCorrectionTest : public DriftedStockTest {
protected:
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

// The drifted store as the full correction leaves it. Not recounted: B/01 ("/") and Z9
// (unlisted), unless the product keeps no stock; CUP's sale in A02 has no row to write.
const Rows kCorrectedBalances = {
    {"C300", "A01", "0", "0"},   {"C300", "A02", "0", "0"},  {"C300", "A03", "0", "0"},
    {"C300", "B/01", "0", "0"},  {"CUP", "A01", "12", "2"},  {"S900", "A01", "0", "0"},
    {"S900", "A02", "0", "0"},   {"S900", "A03", "0", "0"},  {"S900", "B/01", "0", "0"},
    {"T100", "A01", "112", "0"}, {"T100", "A02", "39", "-2"}, {"T100", "A03", "21", "0"},
    {"T100", "B/01", "5", "0"},  {"T100", "Z9", "100", "0"}, {"T200", "A01", "61", "0"},
    {"T200", "A02", "2", "0"},   {"T200", "A03", "4.5", "0"}, {"T200", "B/01", "2", "3"},
    {"T300", "A01", "0.3", "0"}, {"T300", "A02", "0", "7"},  {"茶包", "A01", "1", "0"},
    {"茶包", "A02", "0", "-1"}};
const Rows kCorrectedProducts = {{"C300", "0", "5", "0", "235.5"},    {"CUP", "12", "12", "2", "85.5"},
                                 {"K400", "0", "0", "0", "<null>"},    {"S900", "0", "0", "0", "10"},
                                 {"T100", "177", "135", "-2", "120"},  {"T200", "69.5", "50", "3", "80"},
                                 {"T300", "0.3", "0.1", "7", "2"},     {"茶包", "1", "1.5", "-1", "<null>"}};

} // namespace

TEST_F(OnHandCorrectionTest, AllProductsCorrectsEveryBalanceAndTotal) {
    probe();
    ASSERT_TRUE(run.splitReturns());
    run.correct();

    EXPECT_EQ(balances(), kCorrectedBalances);
    EXPECT_EQ(products(), kCorrectedProducts);
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM VOID_SUB"), "1");
    EXPECT_EQ(window.log,
              (std::vector<std::string>{
                  // Lent: A01, A02 (A03 has no lines).
                  "品號:C300  數量:0", "品號:C300  數量:-1", "品號:T100  數量:-2", "品號:茶包  數量:-1",
                  "請稍待3-6分鐘,視主機速度而定...!", "階段作業完成...!",
                  // On hand: A01, A02 (CUP has no row there: logged, nothing inserted), A03.
                  "品號:C300  數量:6", "品號:CUP  數量:12", "品號:S900  數量:-3", "品號:T100  數量:112",
                  "品號:T200  數量:61", "品號:T300  數量:0.3", "品號:茶包  數量:1",
                  "品號:C300  數量:2", "品號:CUP  數量:-1", "品號:S900  數量:0", "品號:T100  數量:39",
                  "品號:T200  數量:2", "品號:T300  數量:0", "品號:茶包  數量:0",
                  "品號:C300  數量:0", "品號:S900  數量:0", "品號:T100  數量:21", "品號:T200  數量:4.5",
                  "請稍待3-6分鐘,視主機速度而定...!", "QTY ...1 !", "QTY ...2 !", "QTY ...3 !",
                  "QTY ...51 !", "QTY ...6 !", "階段作業完成...!"}));
    EXPECT_EQ(window.warehouseGauge.value, 4);
    // Both views of every recounted warehouse, the lent one built first.
    EXPECT_EQ(fixture->rows("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR "
                            "IS NOT NULL ORDER BY RDB$RELATION_ID"),
              (Rows{{"VIEW_LA01"}, {"VIEW_LA02"}, {"VIEW_LA03"}, {"VIEW_A01"}, {"VIEW_A02"}, {"VIEW_A03"}}));
    // What the front ends report: "B/01" is passed over; the stages in the order they ran.
    const recount::RunResult result = run.result();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.warehousesRecounted, 3);
    std::vector<recount::Stage> ran;
    for (const recount::StageTime& stage : result.stageTimes) ran.push_back(stage.stage);
    EXPECT_EQ(ran, (std::vector<recount::Stage>{recount::Stage::ScrapCleanUp, recount::Stage::LentPasses,
                                                recount::Stage::LentRollUp, recount::Stage::OnHandPasses,
                                                recount::Stage::OnHandRollUp}));
}

TEST_F(OnHandCorrectionTest, SingleProductCorrectsOnlyTheTarget) {
    probe();
    singleProduct("T100");
    const Rows expectedBalances = correctedOnly("T100", balances(), kCorrectedBalances);
    run.correct();

    EXPECT_EQ(balances(), expectedBalances);
    auto totals = products();
    // One product adds all its rows: Z9's too, which the full correction leaves out.
    EXPECT_EQ(totals[4], (std::vector<std::string>{"T100", "277", "136", "-2", "120"}));
    EXPECT_EQ(totals[0], (std::vector<std::string>{"C300", "5", "5", "5", "0"}));
    // Scrap lines without a product go in every warehouse, not only the target's.
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM VOID_SUB"), "1");
    EXPECT_EQ(window.log,
              (std::vector<std::string>{
                  "品號:T100  數量:-2", "請稍待3-6分鐘,視主機速度而定...!", "QTY RESET2...!",
                  "階段作業完成...!", "品號:T100  數量:112", "品號:T100  數量:39", "品號:T100  數量:21",
                  "請稍待3-6分鐘,視主機速度而定...!", "QTY RESET...!", "BEFORE_QTY RESET...!",
                  "TEMP FILE RESET...!", "階段作業完成...!"}));
}

TEST_F(OnHandCorrectionTest, SingleProductRollUpCases) {
    struct Case { const char* product; std::vector<std::string> expected; };
    fixture->exec("INSERT INTO PRODUCT VALUES ('T900', '新品', 'Y', 'N', 1, 7, 7, 7)");
    // 'N' with MS 'Y' gets its bill-of-materials cost; no balance rows give 0 totals.
    for (const auto& c : {Case{"C300", {"C300", "0", "5", "0", "235.5"}},
                          Case{"K400", {"K400", "0", "0", "0", "<null>"}},
                          Case{"S900", {"S900", "0", "0", "0", "10"}},
                          Case{"T900", {"T900", "0", "0", "0", "1"}}}) {
        SCOPED_TRACE(c.product);
        singleProduct(c.product);
        run.correct();
        EXPECT_EQ(fixture->rows(std::string("SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST "
                                            "FROM PRODUCT WHERE PROD_ID = '") + c.product + "'"),
                  Rows{c.expected});
    }
}

TEST_F(OnHandCorrectionTest, FailureMidRunKeepsWhatWasWrittenAndASecondRunRebuilds) {
    fixture->execScript(R"(
        INSERT INTO STOCK_ITEM VALUES ('A04', '新竹門市');
        INSERT INTO STORE_QTY VALUES ('T100', 'A04', 500, 0, 0);
        ALTER TABLE STORE_QTY ADD CONSTRAINT A04_LIMIT CHECK (STOCK_ID <> 'A04' OR NOW_QTY < 100);
    )");
    probe();
    EXPECT_THROW(run.correct(), db::DbError);
    // A01 to A03 were recounted; the fourth recounted warehouse failed; no roll-up ran.
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A01'"), "112");
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A04'"), "0");
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = 'T100'"), "0");
    EXPECT_EQ(window.log.back(), "品號:T100  數量:500");

    fixture->exec("ALTER TABLE STORE_QTY DROP CONSTRAINT A04_LIMIT");
    fixture->exec("UPDATE STORE_QTY SET NOW_QTY = 0");
    run.correct();
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A04'"), "500");
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = 'T100'"), "672");
}
