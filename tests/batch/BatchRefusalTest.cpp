#include "tests/batch/BatchProcess.h"
#include "tests/recount/RecordingProgress.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDatabase.h"

#include "db/Database.h"
#include "recount/run/CorrectionRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace vornel;
using namespace vornel::test;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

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
    RecordingProgress window;
    recount::CorrectionRun running(database, recount::RunScope::allProducts(), window, window);
    running.prepare();

    std::optional<BatchResult> second, check;
    window.onLogLine = [&](const std::string&) {
        if (second) return;
        // The window's correction is in its lent pass; a scheduled run starts meanwhile.
        fixture.exec("INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/03/06')");
        second = batch({"correct"});
        check = batch({"--check"});
    };
    running.correct();

    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 1) << second->err;
    EXPECT_THAT(second->err, HasSubstr("Another correction is running on this database"));
    // To the second: the server's ten-thousandths say nothing to a reader.
    EXPECT_THAT(second->err, ContainsRegex("started [0-9-]+ [0-9]+:[0-9]+:[0-9]+\\)"));
    // Refused before its scrap clean-up.
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB WHERE PROD_ID IS NULL"), "1");
    ASSERT_TRUE(check);
    EXPECT_NE(check->status, 1) << check->err;
}

// Writes nothing: the scrap line a correction deletes first is still there.
TEST_F(BatchRefusalTest, RunsThatWouldMisleadAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Without movements T100's balance and totals are off in 3 values.
    const Case cases[] = {
        {{"--check"}, 3, "(3 values)"},
        // Trying the program to see what it does changes nothing.
        {{}, 2, "no command given"},
        {{"T100"}, 2, "no command given"},
        {{"check", "--format", "json", "--max-changes", "1"}, 2, "--max-changes goes with a correction"},
        {{"correct", " T100"}, 2, "no product has the id \" T100\"; nothing changed"},
        {{"--check", "T1OO"}, 2, "no product has the id \"T1OO\"; nothing checked"},
        {{"correct", "--max-changes", "1"}, 4, "the correction would change 3 values, more than --max-changes 1"},
        {{"correct", "--max-changes=2", "T100"}, 4, "would change 3 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        BatchResult result = batch(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB WHERE PROD_ID IS NULL"), "1");
    }

    BatchResult within = batch({"correct", "--max-changes", "3", "T100"});
    EXPECT_EQ(within.status, 0) << within.err;
    EXPECT_THAT(within.err, HasSubstr("summary: 3 values changed"));
}

TEST_F(BatchRefusalTest, DefinitionThatOthersMayReadIsWarnedOf) {
    const auto file = fixture.definitionFile();
    const std::string warning = "warning: " + file.string() + " may be read by others; chmod 600";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_THAT(batch({"--check"}).err, HasSubstr(warning));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(batch({"--check"}).err, Not(HasSubstr("may be read by others")));
}

// journald reads a leading "<N>" as the line's priority; the variable alone, inherited by
// a program whose standard error went elsewhere, must not add one.
TEST_F(BatchRefusalTest, LinesCarryPrioritiesWhenStandardErrorIsTheJournal) {
    const fs::path errors = fixture.folder() / "journal-stream.err";
    auto run = [&](const std::string& journalStream, const std::vector<std::string>& arguments) {
        std::vector<std::string> args{"-c", "exec 2>\"$0\"; JOURNAL_STREAM=" + journalStream + " exec \"$@\"",
                                      errors.string(), VORNEL_BATCH, "--connections",
                                      fixture.definitionFile().string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        runProcess("bash", args, {}, std::chrono::seconds(60));
        return readFile(errors);
    };
    const std::string ofTheFile = "$(stat -c %d:%i \"$0\")";

    EXPECT_THAT(run(ofTheFile, {"--check"}), ContainsRegex("(^|\n)<4>summary: .* differ"));
    EXPECT_THAT(run(ofTheFile, {"--check", "T1OO"}), HasSubstr("<3>vornel-batch: no product has the id"));
    EXPECT_THAT(run(ofTheFile, {"--check", "T100"}), ContainsRegex("(^|\n)<6>connecting\n"));
    EXPECT_THAT(run("1:1", {"--check"}), ContainsRegex("(^|\n)summary: "));
}

} // namespace
