/*
 * Makes corrections fail and checks what the caller is told. The parameterized half plants one
 * fault per case in a small store and looks for parts of the message in order. The other half
 * starts a second correction from inside the first one's log callback, so the two overlap on one
 * thread without depending on timing.
 */
#include "db/DbError.h"
#include "recount/RecountError.h"
#include "tests/recount/EngineFixture.h"

#include <gmock/gmock.h>

using namespace vornel;
using test::EngineTest;
using ::testing::HasSubstr;

namespace {

// P1 opens with 10 and sells 2, so 8 should be on hand where the row holds 7: the run has drift to
// correct.
const char* kStore = R"(
    INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
    INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 0, 0, 0);
    INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 7, 0);
    INSERT INTO SAL_SUB VALUES ('P1', 'W1', 2, 0, '2024/03/01');
)";

struct FailureCase {
    const char* name;
    const char* setUp;
    std::vector<std::string> saysInOrder; // parts of the message, in this order
    bool before4 = false;                 // a fault only servers before 4.0 have
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ErrorsSayWhereTest : public EngineTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override {
        if (GetParam().before4 && fixture->connection().serverVersion().atLeast(4, 0))
            GTEST_SKIP() << "a server from 4.0 on takes names of up to 63 characters: this store has no fault there";
        fixture->execScript(kStore);
        fixture->execScript(GetParam().setUp);
    }
};

TEST_P(ErrorsSayWhereTest, FailureNamesItsStageWarehouseAndProduct) {
    std::string message;
    try {
        run.correct();
        FAIL() << "the run should fail";
    } catch (const std::exception& e) {
        message = e.what();
    }
    size_t from = 0;
    for (const std::string& part : GetParam().saysInOrder) {
        size_t at = message.find(part, from);
        EXPECT_NE(at, std::string::npos) << "\"" << part << "\" missing, or out of order, in: " << message;
        // The next search starts behind the part just found, so swapped parts fail. A missing part
        // leaves the start where it was, and the parts after it are still checked.
        if (at != std::string::npos) from = at + part.size();
    }
}

// The long id has 26 characters, so VIEW_L plus the id makes 32, one over the 31 that servers
// before 4.0 allow. The NULL case needs P1 to have no other lending line in W1: SUM skips NULLs
// and is itself NULL only when nothing else is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorsSayWhereTest,
    ::testing::Values(
        // The view name would be longer than the server allows.
        FailureCase{"LongWarehouseId",
                    "INSERT INTO STOCK_ITEM VALUES ('W1234567890123456789012345', 'Long');",
                    {"lent pass, warehouse 'W1234567890123456789012345': creating view \"VIEW_LW1234567890123456789012345\": ",
                     "Name longer than database column size"},
                    true},
        FailureCase{"NullLendingQuantity",
                    "INSERT INTO LEND_SUB VALUES ('P1', 'W1', NULL, '2024/03/02');",
                    {"lent pass, warehouse 'W1': writing from view \"VIEW_LW1\": product 'P1': ", "conversion error"}},
        FailureCase{"DuplicateBalanceRow", "INSERT INTO STORE_QTY VALUES ('P1', 'W1', 0, 0, 0);",
                    {"a product has more than one balance row in a warehouse ('P1' in 'W1': 2 rows); "
                     "nothing was changed"}}),
    [](const auto& info) { return std::string(info.param.name); });

class OneCorrectionAtATimeTest : public EngineTest {
protected:
    void SetUp() override { fixture->execScript(kStore); }
};

TEST_F(OneCorrectionAtATimeTest, SecondCorrectionIsRefusedBeforeItWritesAnything) {
    db::Database otherDatabase(fixture->definitionFile());
    test::RecordingProgress otherWindow;
    recount::CorrectionRun other(otherDatabase, recount::RunScope::allProducts(), otherWindow, otherWindow);

    // Two lines without a product go in, this one before the first run and one during it. The
    // count of 1 further down means that the first run removed this one and the refused run left
    // the other.
    fixture->exec("INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/03/05')");
    std::string refusal;
    window.onLogLine = [&](const std::string&) {
        // Only the first log line starts the other run; once refusal holds text, later lines
        // return here.
        if (!refusal.empty()) return;
        // While the first run is in its lent pass, another starts on the same database.
        fixture->exec("INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/03/06')");
        try {
            other.correct();
            refusal = "(not refused)";
        } catch (const recount::RecountError& e) {
            refusal = e.what();
        }
    };
    run.correct();

    EXPECT_THAT(refusal, HasSubstr("Another correction is running on this database"));
    EXPECT_THAT(refusal, HasSubstr("started "));
    EXPECT_TRUE(otherWindow.stages.empty()) << "the refused run began its work";
    // The refused run did not clean up the scrap line added after the first run's clean-up.
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM VOID_SUB WHERE PROD_ID IS NULL"), "1");

    // Once the first has ended, the other may run.
    window.onLogLine = nullptr;
    // The object that was refused is run again, so a refusal must leave it usable.
    EXPECT_NO_THROW(other.correct());
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM VOID_SUB WHERE PROD_ID IS NULL"), "0");
}

} // namespace
