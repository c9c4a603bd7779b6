#include "tests/batch/BatchProcess.h"
#include "tests/recount/RecordingWindow.h"
#include "tests/support/TestDatabase.h"

#include "db/Database.h"
#include "recount/CorrectionRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;

namespace {

class BatchRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO PRODUCT VALUES ('T100', 'Tea', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO STORE_QTY VALUES ('T100', 'W1', 10, 7, 0);
            INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/03/05');
        )");
    }

    BatchResult batch(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--connections", fixture.definitionFile().string()});
        return runBatch(arguments);
    }

    TestDatabase fixture{"batch_refusal"};
};

TEST_F(BatchRefusalTest, CorrectionWhileAnotherRunsIsRefusedAndCheckStillRuns) {
    db::Database database(fixture.definitionFile());
    recount::RunState state;
    recount::CommandLine commandLine;
    RecordingWindow window;
    recount::CorrectionRun running(database, state, commandLine, window);
    running.prepare();

    std::optional<BatchResult> second, check;
    window.onLogLine = [&](const std::string&) {
        if (second) return;
        // The window's correction is in its lent pass; a scheduled run starts meanwhile.
        fixture.exec("INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/03/06')");
        second = batch({});
        check = batch({"--check"});
    };
    running.onHand();

    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 1) << second->err;
    EXPECT_THAT(second->err, HasSubstr("Another correction is running on this database"));
    EXPECT_THAT(second->err, HasSubstr("started "));
    // Refused before its scrap clean-up.
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB WHERE PROD_ID IS NULL"), "1");
    ASSERT_TRUE(check);
    EXPECT_NE(check->status, 1) << check->err;
}

TEST_F(BatchRefusalTest, ProductIdThatMatchesNoProductIsToldOnStandardError) {
    BatchResult result = batch({" T100"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("no product has the id \" T100\""));

    result = batch({"T100"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("no product has the id")));
}

} // namespace
