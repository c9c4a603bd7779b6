#include "tests/batch/BatchProcess.h"
#include "tests/support/TestDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Ids as a careless or hostile database may hold them, each on a drifted balance row: a
// terminal command, a spreadsheet formula, blanks at both ends, a line break, and a
// warehouse that clears the screen.
class HostileText : public ::testing::Test {
protected:
    HostileText() {
        database.execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W' || ASCII_CHAR(27) || '[2J', 'Main');
            INSERT INTO PRODUCT VALUES ('CTL' || ASCII_CHAR(27) || '[2J' || ASCII_CHAR(7), 'Bell', 'Y', 'N', 0, 5, 0, 0);
            INSERT INTO PRODUCT VALUES ('=HYPERLINK("http://x","y")', 'Link', 'Y', 'N', 0, 5, 0, 0);
            INSERT INTO PRODUCT VALUES (' SP ', 'Blank', 'Y', 'N', 0, 5, 0, 0);
            INSERT INTO PRODUCT VALUES ('A' || ASCII_CHAR(10) || 'B', 'Broken', 'Y', 'N', 0, 5, 0, 0);
            INSERT INTO STORE_QTY SELECT PROD_ID, 'W' || ASCII_CHAR(27) || '[2J', 0, 5, 0 FROM PRODUCT;
        )");
    }
    BatchResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--connections", database.definitionFile().string()});
        return runBatch(arguments);
    }
    TestDatabase database{"hostile_text"};
};

TEST_F(HostileText, TerminalOutputShowsControlsEscapedAndBlanksQuoted) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {"check", {"--check"}, 3},
        {"explain", {"--explain", "CTL\x1b[2J\x07"}, 0},
        {"one product's check", {"--check", "CTL\x1b[2J\x07"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BatchResult result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_THAT(result.out + result.err, Not(HasSubstr("\x1b"))) << result.out << result.err;
        EXPECT_THAT(result.out + result.err, Not(HasSubstr("\x07")));
        EXPECT_THAT(result.out, HasSubstr("CTL\\x1b[2J\\x07"));
        EXPECT_THAT(result.out, HasSubstr("W\\x1b[2J"));
    }
    const BatchResult check = run({"--check"});
    // One line per difference: the line break is shown, not made.
    EXPECT_THAT(check.out, HasSubstr("\nA\\x0aB "));
    EXPECT_THAT(check.out, HasSubstr("\n\" SP \" "));
}

// The journal carries the ids as the database holds them, and its folder's name is the
// user's: the undo's listing and the journal list show them escaped all the same.
TEST_F(HostileText, JournalListingAndUndoShowControlsEscaped) {
    const std::filesystem::path folder = database.folder() / "j\nnl";
    const BatchResult correction = run({"correct", "--journal-dir", folder.string()});
    ASSERT_EQ(correction.status, 0) << correction.err;
    EXPECT_THAT(correction.err, HasSubstr("j\\x0anl"));
    std::filesystem::path journal;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) journal = entry.path();
    ASSERT_FALSE(journal.empty());

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* shown;
    };
    const Case cases[] = {
        {"journal list", {"--journals", "--journal-dir", folder.string()}, "j\\x0anl"},
        {"undo check", {"--undo", journal.string(), "--check"}, "'CTL\\x1b[2J\\x07' STORE_QTY 'W\\x1b[2J'"},
        {"undo", {"--undo", journal.string(), "--journal-dir", folder.string()}, "'A\\x0aB' STORE_QTY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BatchResult result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out + result.err, Not(HasSubstr("\x1b"))) << result.out;
        EXPECT_THAT(result.out, Not(HasSubstr("A\nB")));
        EXPECT_THAT(result.out, Not(HasSubstr("j\nnl")));
        EXPECT_THAT(result.out, HasSubstr(c.shown));
    }
}

TEST_F(HostileText, SpreadsheetCsvKeepsFormulasTextAndPlainCsvStaysExact) {
    const BatchResult excel = run({"--check", "--format", "csv-excel"});
    EXPECT_EQ(excel.status, 3) << excel.err;
    EXPECT_THAT(excel.out, HasSubstr("\r\n\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",STORE_QTY,"));
    // Differences stay numbers, the minus sign included.
    EXPECT_THAT(excel.out, HasSubstr(",NOW_QTY,5,0,-5,Link\r\n"));
    EXPECT_THAT(excel.out, Not(HasSubstr("'-5")));

    const BatchResult plain = run({"--check", "--format", "csv"});
    EXPECT_EQ(plain.status, 3) << plain.err;
    EXPECT_THAT(plain.out, HasSubstr("\r\n\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",STORE_QTY,"));
    EXPECT_THAT(plain.out, HasSubstr("CTL\x1b[2J\x07,"));
}

} // namespace
