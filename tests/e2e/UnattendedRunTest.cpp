#include "tests/support/ChildProcess.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace vornel;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class UnattendedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
            INSERT INTO STOCK_ITEM VALUES ('W/9', 'Consignment');
            INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO PRODUCT VALUES ('P2', 'Cup', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 99, 99);
            INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 99, 99);
            INSERT INTO STORE_QTY VALUES ('P1', 'W/9', 2, 3, 0);
            INSERT INTO STORE_QTY VALUES ('P2', 'W1', 5, 99, 99);
            INSERT INTO MOVE_SUB VALUES ('P1', 'W1', 'W2', 4, '2024/05/01');
            INSERT INTO MOVE_SUB VALUES ('P2', 'W1', 'W2', 4, '2024/05/01');
            INSERT INTO LEND_SUB VALUES ('P1', 'W2', 1, '2024/05/02');
            INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/05/03');
            INSERT INTO VOID_SUB VALUES (NULL, 'W2', 1, '2024/05/03');
        )");
    }

    test::ProcessResult runVornel(const std::vector<std::string>& args) {
        return test::runProcess(VORNEL_PROGRAM, args,
                                {{"QT_QPA_PLATFORM", "offscreen"},
                                 {"VORNEL_CONNECTIONS", fixture.definitionFile().string()}},
                                std::chrono::seconds(90));
    }

    test::TestDatabase fixture{"unattended"};
};

} // namespace

TEST_F(UnattendedRunTest, CorrectsOneProductAndEndsByItself) {
    auto result = runVornel({"P1", "-a"});
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    EXPECT_EQ(fixture.rows("SELECT PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY ORDER BY 1, 2"),
              // W1 has no lending lines for P1: its lent quantity is left as it was.
              (Rows{{"P1", "W/9", "3", "0"}, {"P1", "W1", "6", "99"}, {"P1", "W2", "4", "-1"},
                    {"P2", "W1", "99", "99"}}));
    EXPECT_EQ(fixture.rows("SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY FROM PRODUCT ORDER BY 1"),
              (Rows{{"P1", "13", "12", "98"}, {"P2", "0", "0", "0"}}));
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB"), "0");
}

TEST_F(UnattendedRunTest, FailedRunEndsWithStatusOne) {
    // The on-hand view needs this table; the lent run before it has asked to close.
    fixture.exec("DROP TABLE ASMPROD_TARSUB");
    auto result = runVornel({"P1", "-a"});
    EXPECT_EQ(result.exitStatus, 1) << result.output << result.errors;
    EXPECT_EQ(fixture.value("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W2'"), "-1");
    EXPECT_EQ(fixture.value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'W1'"), "99");
}
