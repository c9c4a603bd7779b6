#include "tests/batch/DriftedStock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDatabase.h"

#include "recount/journal/Journal.h"
#include "recount/journal/JournalFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A reader that has left (| head, here | true) while the run writes its log lines to
// standard output: the run stops as on the other signals, says so and leaves its
// journal not completed, instead of dying without a word.
TEST(BrokenPipeTest, ClosedStandardOutputStopsTheRunWithAMessage) {
    TestDatabase fixture{"broken_pipe"};
    fixture.exec("INSERT INTO STOCK_ITEM VALUES ('W1', 'Main')");
    // Log lines well beyond the output buffer, which is written at its first fill.
    fixture.exec(R"(EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN
        WHILE (i < 200) DO BEGIN
            INSERT INTO PRODUCT VALUES (LPAD(:i, 40, 'P'), 'Tea', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO STORE_QTY VALUES (LPAD(:i, 40, 'P'), 'W1', 0, 5, 0);
            i = i + 1;
        END END)");
    const fs::path journals = fixture.folder() / "pipe-journals";

    ProcessResult run = runProcess(
        "bash",
        {"-c", "\"$@\" | true; exit ${PIPESTATUS[0]}", "bash", VORNEL_BATCH,
         "correct", "--verbose", "--connections", fixture.definitionFile().string(), "--journal-dir",
         journals.string()},
        {}, std::chrono::seconds(120));

    EXPECT_EQ(run.exitStatus, 141) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr("vornel-batch: stopped by SIGPIPE (standard output was closed)"));
    const auto files = recount::journalFiles(journals);
    ASSERT_EQ(files.size(), 1u) << run.errors;
    EXPECT_FALSE(recount::JournalReader(files.front()).header().completed);
}

// Every command's report on standard output is there, or the status says it is not: a
// full disk fails (1), a reader that left stops the program as SIGPIPE does (141).
// Neither passes for "clean", "drift found" or "done", and each says so.
TEST(BrokenPipeTest, AnOutputThatCannotBeWrittenIsNeverASuccess) {
    TestDatabase fixture{"lost_output"};
    fillDriftedStock(fixture);
    const std::filesystem::path stores = fixture.folder() / "lost-output-stores";
    std::filesystem::create_directories(stores);
    std::filesystem::copy_file(fixture.definitionFile(), stores / "store1.ini",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string definition = fixture.definitionFile().string();
    const std::vector<std::vector<std::string>> commands{
        {"--check", "--format", "json", "--connections", definition},
        {"--check", "--format", "csv", "--connections", definition},
        {"--explain", "T100", "--format", "html", "--connections", definition},
        {"--fleet", stores.string(), "--check", "--format", "json"},
        {"--history", stores.string()},
        {"--help"},
    };
    // The reader is gone before the program writes.
    const std::string toFull = R"("$@" > /dev/full)";
    const std::string toClosedPipe = R"({ sleep 0.3; "$@"; } | true; exit ${PIPESTATUS[0]})";
    for (const auto& command : commands) {
        for (const auto& [sink, status, message] :
             {std::tuple{toFull, 1, "vornel-batch: cannot write to standard output: No space left on device"},
              std::tuple{toClosedPipe, 141, "vornel-batch: stopped by SIGPIPE (standard output was closed)"}}) {
            SCOPED_TRACE(command.front() + " " + sink);
            std::vector<std::string> arguments{"-c", sink, "bash", VORNEL_BATCH};
            arguments.insert(arguments.end(), command.begin(), command.end());
            const ProcessResult run = runProcess("bash", arguments, {}, std::chrono::seconds(120));
            EXPECT_EQ(run.exitStatus, status) << run.errors;
            EXPECT_THAT(run.errors, HasSubstr(message));
        }
    }
}

} // namespace
