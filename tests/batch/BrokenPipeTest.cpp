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
         "--verbose", "--connections", fixture.definitionFile().string(), "--journal-dir",
         journals.string()},
        {}, std::chrono::seconds(120));

    EXPECT_EQ(run.exitStatus, 141) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr("vornel-batch: stopped by SIGPIPE (standard output was closed)"));
    const auto files = recount::journalFiles(journals);
    ASSERT_EQ(files.size(), 1u) << run.errors;
    EXPECT_FALSE(recount::JournalReader(files.front()).header().completed);
}

} // namespace
