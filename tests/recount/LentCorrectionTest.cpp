/*
 * Runs the correction of lent quantities on a store whose figures have drifted, and compares
 * balances, product totals and the window's log with expected values. The correction recounts the
 * balance per warehouse first and rolls the balances up into the product totals afterwards. The
 * tests cover the full run, a run for a single product, a run stopped halfway by bad data, and a
 * store without warehouses. The wait and completion lines in the log show how far a run came.
 */
#include "db/DbError.h"
#include "recount/RecountError.h"
#include "tests/recount/EngineFixture.h"

using namespace vornel;
using test::DriftedStockTest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class LentCorrectionTest : public DriftedStockTest {
protected:
    // Sorted by key, so that the rows can be compared as whole lists.
    Rows balances() {
        return fixture->rows("SELECT PROD_ID, STOCK_ID, LEND_QTY FROM STORE_QTY ORDER BY PROD_ID, STOCK_ID");
    }
    Rows totals() { return fixture->rows("SELECT PROD_ID, LEND_QTY FROM PRODUCT ORDER BY PROD_ID"); }
};

// The drifted store's lent quantities as the full correction leaves them: undated lines
// do not count, "/" warehouses keep theirs, products that keep no stock get 0 whatever
// their lines say, a product without lines keeps its value.
const Rows kCorrectedBalances = {
    {"C300", "A01", "0"}, {"C300", "A02", "0"}, {"C300", "A03", "0"}, {"C300", "B/01", "0"},
    {"CUP", "A01", "2"},  {"S900", "A01", "0"}, {"S900", "A02", "0"}, {"S900", "A03", "0"},
    {"S900", "B/01", "0"}, {"T100", "A01", "0"}, {"T100", "A02", "-2"}, {"T100", "A03", "0"},
    {"T100", "B/01", "0"}, {"T100", "Z9", "0"}, {"T200", "A01", "0"}, {"T200", "A02", "0"},
    {"T200", "A03", "0"}, {"T200", "B/01", "3"}, {"T300", "A01", "0"}, {"T300", "A02", "7"},
    {"茶包", "A01", "0"}, {"茶包", "A02", "-1"}};

} // namespace

TEST_F(LentCorrectionTest, AllProductsRecountsEachWarehouseAndRollsUp) {
    // Each total is the sum of the product's balances after the recount: T200 has 0, 0, 0 and the
    // 3 kept by B/01, which makes 3. K400 has no balance rows and gets 0.
    run.lent();
    EXPECT_EQ(balances(), kCorrectedBalances);
    // "/" warehouses are not recounted but their balances count; a missing row adds 0.
    EXPECT_EQ(totals(), (Rows{{"C300", "0"}, {"CUP", "2"}, {"K400", "0"}, {"S900", "0"}, {"T100", "-2"},
                              {"T200", "3"}, {"T300", "7"}, {"茶包", "-1"}}));
    EXPECT_EQ(window.log, (std::vector<std::string>{"品號:C300  數量:0", "品號:C300  數量:-1",
                                                    "品號:T100  數量:-2", "品號:茶包  數量:-1",
                                                    "請稍待3-6分鐘,視主機速度而定...!",
                                                    "階段作業完成...!"}));
    EXPECT_EQ(window.warehouses,
              (std::vector<std::string>{"A01:總倉", "A02:台北門市", "A03:台中門市", "B/01:寄賣倉"}));
    // The gauge counts all four warehouses, including B/01, which is not recounted.
    EXPECT_EQ(window.warehouseGauge.maximum, 4);
    EXPECT_EQ(window.warehouseGauge.value, 4);
    EXPECT_EQ(fixture->rows("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR "
                            "IS NOT NULL ORDER BY 1"),
              (Rows{{"VIEW_LA01"}, {"VIEW_LA02"}, {"VIEW_LA03"}}));
}

TEST_F(LentCorrectionTest, SingleProductWritesOnlyTheTarget) {
    singleProduct("T100");
    // Worked out before the run, because it starts from the balances as they are stored now.
    const Rows expectedBalances = correctedOnly("T100", balances(), kCorrectedBalances);
    run.lent();
    EXPECT_EQ(balances(), expectedBalances);
    // Only T100 changes. C300 keeps its drifted 5, and 茶包 keeps its null, where the full run would
    // give 0 and -1.
    EXPECT_EQ(totals(), (Rows{{"C300", "5"}, {"CUP", "0"}, {"K400", "0"}, {"S900", "0"}, {"T100", "-2"},
                              {"T200", "0"}, {"T300", "7"}, {"茶包", "<null>"}}));
    EXPECT_EQ(window.log, (std::vector<std::string>{"品號:T100  數量:-2",
                                                    "請稍待3-6分鐘,視主機速度而定...!",
                                                    "QTY RESET2...!", "階段作業完成...!"}));
}

TEST_F(LentCorrectionTest, SingleProductCases) {
    struct Case { const char* product; Rows expectedTotals; };
    // 'N' is zeroed whatever its lines say; an unknown id changes nothing; a product without
    // balance rows gets 0.
    fixture->exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, LEND_QTY) VALUES ('T900', 'Y', 100)");
    // The totals before any case has run, including the T900 row just added.
    const Rows stored{{"C300", "5"}, {"CUP", "0"},  {"K400", "0"},    {"S900", "0"},     {"T100", "0"},
                      {"T200", "0"}, {"T300", "7"}, {"T900", "100"}, {"茶包", "<null>"}};
    // Takes the rows by value, so the list passed in stays as it was.
    auto with = [](Rows rows, const char* product, const char* lent) {
        for (auto& row : rows)
            if (row[0] == product) row[1] = lent;
        return rows;
    };
    const Rows kitZeroed = with(stored, "C300", "0");
    // The cases share one database and their effects add up: C300 is zeroed first, so the unknown
    // id and T900 are both compared with totals in which C300 is already 0.
    for (const auto& c : {Case{"C300", kitZeroed}, Case{"NOPE", kitZeroed},
                          Case{"T900", with(kitZeroed, "T900", "0")}}) {
        SCOPED_TRACE(c.product);
        // Cleared so that the completion line checked below comes from this run and not from the
        // one before.
        window.log.clear();
        singleProduct(c.product);
        run.lent();
        EXPECT_EQ(totals(), c.expectedTotals);
        EXPECT_EQ(window.log.back(), "階段作業完成...!");
    }
    EXPECT_EQ(fixture->rows("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'C300'"),
              (Rows{{"0"}, {"0"}, {"0"}, {"0"}}));
}

TEST_F(LentCorrectionTest, NullTotalOrNullProductStopsTheRunAndKeepsWhatWasWritten) {
    // Rows come in product order: T999 fails after T100 was written, a null id before it.
    struct Case { const char* line; bool engineError; const char* t100InA02; };
    // With T999 the total is null and fails after T100 got its -2. With the null id the failing
    // row sorts first, so T100 still has the 50 set below. The flag picks which exception type is
    // expected.
    for (const auto& c : {Case{"INSERT INTO LEND_SUB VALUES ('T999', 'A02', NULL, '2024/01/02')", false, "-2"},
                          Case{"INSERT INTO LEND_SUB VALUES (NULL, 'A02', 1, '2024/01/02')", true, "50"}}) {
        SCOPED_TRACE(c.line);
        // The value 50 is one no correction would give here, so it shows whether the run reached
        // the row. It also undoes what the first case wrote.
        fixture->exec("UPDATE STORE_QTY SET LEND_QTY = 50 WHERE STOCK_ID = 'A02'");
        // Removes the line of the case before, which would otherwise fail this run as well.
        fixture->exec("DELETE FROM LEND_SUB WHERE PROD_ID = 'T999' OR PROD_ID IS NULL");
        fixture->exec(c.line);
        window.log.clear();
        if (c.engineError)
            EXPECT_THROW(run.lent(), recount::RecountError);
        else
            EXPECT_THROW(run.lent(), db::DbError);
        // The rows before the failing one were written; the roll-up never ran.
        EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A02'"),
                  c.t100InA02);
        EXPECT_EQ(fixture->value("SELECT LEND_QTY FROM PRODUCT WHERE PROD_ID = 'T100'"), "0");
        // A stopped run must not report that it has finished.
        EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "階段作業完成...!"), 0);
    }
}

TEST_F(LentCorrectionTest, EmptyWarehouseListZeroesEveryTotal) {
    fixture->exec("DELETE FROM STOCK_ITEM");
    run.lent();
    EXPECT_EQ(window.warehouseGauge.maximum, 0);
    EXPECT_EQ(window.warehouseGauge.value, 0);
    // T300 becomes 0 although the full run gives it 7: without warehouses the roll-up has nothing
    // to add, even though the balance rows are still there.
    EXPECT_EQ(totals(), (Rows{{"C300", "0"}, {"CUP", "0"}, {"K400", "0"}, {"S900", "0"}, {"T100", "0"},
                              {"T200", "0"}, {"T300", "0"}, {"茶包", "0"}}));
    EXPECT_EQ(window.log.size(), 2u);
}
