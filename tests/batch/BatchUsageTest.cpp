/*
 * Checks how the batch program ends when it is called wrongly or cannot reach its database: the
 * exit status and the text it prints. A table of cases feeds one parameterized test, which passes
 * each case's arguments to runBatch and looks for a piece of text in one of the two captured
 * outputs. In the table, status 0 stands for help and version, 2 for a command line that is
 * refused, and 1 for a definition or database that fails. A separate test writes faulty definition
 * files beside a real test database, because its expected texts depend on that database's name.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/support/TestDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace vornel::test;
using ::testing::HasSubstr;

namespace {

std::string folder() { return ::testing::TempDir(); }
// Nothing here creates this file; the cases using it depend on the path staying absent, since they
// expect the "not found" message with this exact path in it.
std::string missingDefinition() { return folder() + "/vornel-batch-missing.ini"; }

// A definition naming a port where no server listens.
std::string unreachableDefinition() {
    // One file per process: ctest runs the cases side by side.
    std::string file = folder() + "/vornel-batch-unreachable-" + std::to_string(getpid()) + ".ini";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a program that reads the file.
    std::ofstream(file) << "[Kestrune]\nDriverName=Interbase\n"
                        << "Database=127.0.0.1/1:/tmp/vornel-none.fdb\n"
                        << "User_Name=SYSDBA\nPassword=" << testPassword() << "\n";
    return file;
}

// One row of the table: what to run and what must come back. The name becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    // Handed to runBatch apart from the arguments. The cases that set it expect the path to be
    // reported as named by VORNEL_CONNECTIONS, while those using the option expect "named by
    // --connections".
    std::optional<std::string> connectionsVariable;
    int status;
    std::string message; // on standard error; on standard output for status 0
};

// Test listings name a case, not its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class BatchUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BatchUsageTest, ExitStatusAndMessage) {
    const UsageCase& c = GetParam();
    BatchResult result = runBatch(c.arguments, c.connectionsVariable);
    // Both outputs are printed on a mismatch, because a wrong status often means the text went to
    // the other stream.
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    // The stream is chosen by the expected status, not the actual one: Help (0) is searched in
    // standard output, UnknownOption (2) in standard error. A usage message printed to standard
    // output therefore fails its case.
    EXPECT_THAT(c.status == 0 ? result.out : result.err, HasSubstr(c.message));
}

// GoogleTest evaluates these values when it registers the tests, so unreachableDefinition() writes
// its file in each process that starts this binary, even if a filter selects other cases. Its two
// calls in one process write the same content to the same name, so the second does no harm to the
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUsageTest,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, {}, 0, "Exit status:"},
        UsageCase{"Version", {"--version"}, {}, 0, "Firebird client library "},
        UsageCase{"UnknownOption", {"--bogus"}, {}, 2, "unknown option --bogus"},
        UsageCase{"MaxChangesNotACount", {"--max-changes", "10k"}, {}, 2, "--max-changes needs a count"},
        UsageCase{"MaxChangesWithCheck", {"--check", "--max-changes=5"}, {}, 2,
                  "--max-changes goes with a correction"},
        UsageCase{"LogWithCheck", {"--check", "--log", "x.log"}, {}, 2, "--log and --verbose go with a correction"},
        UsageCase{"UnknownFormat", {"--check", "--format", "xml"}, {}, 2, "unknown format \"xml\""},
        // What the command line gave stays on its line, as a terminal and the journal show it.
        UsageCase{"FormatWithALineBreak", {"--check", "--format", "x\ny"}, {}, 2, "unknown format \"x\\x0ay\""},
        UsageCase{"StoreWithALineBreak", {"journals", "--store", "a\nb"}, {}, 2, "(not \"a\\x0ab\")"},
        UsageCase{"CsvWithoutCheck", {"--format=csv"}, {}, 2, "--format csv goes with --check"},
        UsageCase{"HtmlWithoutCheck", {"--format", "html"}, {}, 2, "--report FILE.html"},
        UsageCase{"ReportOfUnknownForm", {"--check", "--report", "drift.txt"}, {}, 2, "ending .html, .json or .csv"},
        UsageCase{"ReportWithJournals", {"--journals", "--report", "r.json"}, {}, 2,
                  "--report goes with --check, --explain or a correction"},
        // Read as GNU programs read them: bundled short options, unambiguous abbreviations.
        UsageCase{"BundledShortOptions", {"check", "-qv"}, {}, 2, "--log and --verbose go with a correction"},
        UsageCase{"AbbreviatedOption", {"check", "--form", "yaml"}, {}, 2, "unknown format \"yaml\""},
        UsageCase{"AmbiguousAbbreviation", {"check", "--re", "x"}, {}, 2, "option --re is ambiguous"},
        UsageCase{"JsonWithVerbose", {"correct", "--format", "json", "--verbose"}, {}, 2,
                  "--verbose and --format json do not go together"},
        UsageCase{"ExcelCsvOfAnUndo", {"--undo", "x.csv", "--check", "--format", "csv-excel"}, {}, 2,
                  "--format csv-excel goes with --check"},
        UsageCase{"TwoProducts", {"P1", "P2"}, {}, 2, "more than one product id"},
        UsageCase{"WarehouseWithoutExplain", {"--check", "--warehouse", "W1"}, {}, 2, "--warehouse goes with --explain"},
        UsageCase{"FleetWithUndo", {"--fleet", "/etc/vornel", "--undo", "j.csv"}, {}, 2,
                  "--fleet goes with --check, --explain or a correction"},
        UsageCase{"ExplainReportAsCsv", {"--explain", "P1", "--report", "p1.csv"}, {}, 2, "not CSV"},
        UsageCase{"JobsWithoutFleet", {"--check", "--jobs", "2"}, {}, 2, "go with --fleet"},
        UsageCase{"JobsNotACount", {"--fleet", "--jobs", "0"}, {}, 2, "--jobs needs a whole number of 1 or more"},
        UsageCase{"ExplainWithCheck", {"--explain", "P1", "--check"}, {}, 2, "--explain takes its product id"},
        UsageCase{"MissingValue", {"--connections"}, {}, 2, "--connections needs a value"},
        UsageCase{"ProductNotBig5", {"--check", "P\xF0\x9F\x98\x80"}, {}, 2, "cannot be written in Big5"},
        UsageCase{"MissingDefinition", {"correct", "--connections", missingDefinition()}, {}, 1,
                  "vornel-batch: Driver/Connection Registry File '" + missingDefinition() + "' not found"},
        UsageCase{"CheckMissingDefinition", {"--check"}, missingDefinition(), 1,
                  "'" + missingDefinition() + "' not found"},
        UsageCase{"MissingDefinitionSaysWhoNamedIt", {"correct", "--connections", missingDefinition()}, {}, 1,
                  "\n  " + missingDefinition() + " (named by --connections)\n"},
        UsageCase{"MissingVariableDefinitionSaysWhoNamedIt", {"--check"}, missingDefinition(), 1,
                  "\n  " + missingDefinition() + " (named by VORNEL_CONNECTIONS)\n"},
        UsageCase{"MissingDefinitionShowsTheExample", {"correct", "--connections", missingDefinition()}, {}, 1,
                  "install -m 600 /usr/share/doc/vornel-batch/dbxconnections.ini.example "
                  "/etc/vornel/dbxconnections.ini\n"},
        UsageCase{"Unreachable", {"correct", "--connections", unreachableDefinition()}, {}, 1,
                  "Unable to complete network request"},
        UsageCase{"CheckUnreachable", {"--check", "--connections", unreachableDefinition()}, {}, 1,
                  "Unable to complete network request"}),
    [](const auto& info) { return std::string(info.param.name); });

// A definition that is there but wrong: the message says what is wrong and where to fix it.
TEST(BatchDefinitionProblems, MessageNamesTheFileAndTheDatabase) {
    // The fixture supplies a real database, so that in the second case the login is what fails and
    // not the path. Its folder also holds the definition file.
    TestDatabase fixture("batchdefinition");
    const std::string database = fixture.databaseName();
    struct Case {
        const char* what;
        std::string text;
        // Every one of these pieces must occur in the message; their order does not matter.
        std::vector<std::string> mentions;
    };
    // The first text has a valid driver and database but under another section name, so the
    // message must say that the section is missing. The second is complete except for the
    // password, and must lead the reader to the database and the user concerned.
    const Case cases[] = {
        {"no [Kestrune] section", "[Other]\nDriverName=Interbase\nDatabase=" + database + "\n",
         {"Missing DriverName property: ", " has no [Kestrune] section"}},
        {"wrong password",
         "[Kestrune]\nDriverName=Interbase\nDatabase=" + database +
             "\nUser_Name=SYSDBA\nPassword=Wr0ng-Secret\n",
         {"password", "database " + database, "user SYSDBA"}},
    };
    const std::string file = (fixture.folder() / "definition.ini").string();
    for (const auto& c : cases) {
        // Opening the stream again truncates the file, so the second case fully replaces the first
        // under the same path. The write has to come before the runs below, which read the file.
        std::ofstream(file) << c.text;
        // The correction and the check open the database the same way.
        for (bool check : {false, true}) {
            // The options come first and the command last, so these runs also cover a command word
            // that follows its options.
            std::vector<std::string> arguments{"--connections", file};
            arguments.push_back(check ? "--check" : "correct");
            BatchResult result = runBatch(arguments);
            EXPECT_EQ(result.status, 1) << c.what << result.err;
            for (const auto& part : c.mentions)
                EXPECT_THAT(result.err, HasSubstr(part)) << c.what;
            // The path is checked apart from the mentions because it is known only at run time and
            // applies to both cases.
            EXPECT_THAT(result.err, HasSubstr(file)) << c.what;
            // The rejected password must not leak into the message, although the user and database
            // are named. Only the second case contains this text, so only there can the check
            // fail.
            EXPECT_THAT(result.err, ::testing::Not(HasSubstr("Wr0ng-Secret"))) << c.what;
        }
    }
}

} // namespace
