#include "support/DatabaseFile.h"
#include "db/FirebirdHandles.h"
#include "tests/e2e/RunningProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DriftedStock.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace vornel;
using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class UnattendedRun {
protected:
    void addStock() { test::fillDriftedStock(fixture); }

    // The error report closes after `errorTimeout` seconds; a run that still has not
    // ended after 90 s is killed and reads as status -1.
    test::ProcessResult runVornel(const std::vector<std::string>& args,
                                  std::optional<std::filesystem::path> definition = std::nullopt,
                                  const char* errorTimeout = "1") {
        return test::runProcess(
            VORNEL_PROGRAM, args,
            {{"QT_QPA_PLATFORM", "offscreen"},
             {"VORNEL_CONNECTIONS", definition.value_or(fixture.definitionFile()).string()},
             {"VORNEL_ERROR_TIMEOUT", errorTimeout}},
            std::chrono::seconds(90));
    }

    test::TestDatabase fixture{"unattended"};
};

class UnattendedRunTest : public UnattendedRun, public ::testing::Test {
protected:
    void SetUp() override { addStock(); }
};

// Sets the database read-only or back through an attachment of its own; nobody else
// may be attached meanwhile.
void setReadOnly(test::TestDatabase& fixture, bool readOnly) {
    fixture.connection().close();
    std::vector<char> dpb = support::loginParameters("SYSDBA", test::testPassword());
    dpb.insert(dpb.end(), {isc_dpb_set_db_readonly, 1, static_cast<char>(readOnly)});
    db::Attachment attachment;
    attachment.attach(fixture.databaseName(), dpb);
}

// A definition file next to the fixture's, written as given.
std::filesystem::path writeDefinition(test::TestDatabase& fixture, const std::string& text) {
    std::filesystem::path file = fixture.folder() / "other.ini";
    std::ofstream(file) << text;
    return file;
}

std::string definitionWith(std::string text, const std::string& key, const std::string& value) {
    size_t start = text.find(key + "=");
    size_t end = text.find('\n', start);
    return text.replace(start, end - start, key + "=" + value);
}

std::string fixtureDefinitionWith(test::TestDatabase& fixture, const std::string& key,
                                  const std::string& value) {
    return definitionWith(test::readFile(fixture.definitionFile()), key, value);
}

// A password no message may show.
const char* const kSecretPassword = "Secret-Pw-4711";

struct FailedStart {
    const char* name;
    // The definition file the program is given.
    std::function<std::filesystem::path(test::TestDatabase&)> definition;
    std::vector<std::string> args;
    const char* errorTimeout;
    const char* message; // part of what standard error must say
    bool readOnlyDatabase = false;
    const char* fixtureSql = nullptr; // run on the database first
};

std::ostream& operator<<(std::ostream& out, const FailedStart& c) { return out << c.name; }

class FailedStartTest : public UnattendedRun, public ::testing::TestWithParam<FailedStart> {
protected:
    void SetUp() override { addStock(); }
};

} // namespace

// Every failure of a single-product run reaches standard error, and the program ends
// with 1 once its error report has closed by itself, whatever failed and when.
TEST_P(FailedStartTest, EndsWithStatusOneAndSaysWhy) {
    const FailedStart& c = GetParam();
    if (c.fixtureSql) fixture.exec(c.fixtureSql);
    if (c.readOnlyDatabase) setReadOnly(fixture, true);
    auto result = runVornel(c.args, c.definition(fixture), c.errorTimeout);
    if (c.readOnlyDatabase) setReadOnly(fixture, false);
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find(kSecretPassword), std::string::npos) << result.errors;
    // Nothing was written.
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    SingleProductMode, FailedStartTest,
    ::testing::Values(
        FailedStart{"MissingDefinitionFile",
                    [](test::TestDatabase& f) { return f.folder() / "missing.ini"; },
                    {"T100", "-a"}, "1", "missing.ini' not found"},
        FailedStart{"MissingDefinitionFileSaysWhereToLook",
                    [](test::TestDatabase& f) { return f.folder() / "missing.ini"; },
                    {"T100", "-a"}, "0",
                    "missing.ini (named by VORNEL_CONNECTIONS)\nTo start from the example"},
        FailedStart{"FolderInPlaceOfDefinitionFile",
                    [](test::TestDatabase& f) { return f.folder(); },
                    {"T100", "-a"}, "0", "' not found"},
        FailedStart{"DefinitionWithoutItsSection",
                    [](test::TestDatabase& f) {
                        return writeDefinition(f, "[Other]\nDriverName=Interbase\n");
                    },
                    {"T100", "-a"}, "1", "Missing DriverName property"},
        FailedStart{"WrongPassword",
                    [](test::TestDatabase& f) {
                        return writeDefinition(f, fixtureDefinitionWith(f, "Password", "wrong"));
                    },
                    {"T100", "-a"}, "1", "password"},
        FailedStart{"RefusedPort",
                    [](test::TestDatabase& f) {
                        return writeDefinition(
                            f, definitionWith(fixtureDefinitionWith(f, "Database", "127.0.0.1/1:" +
                                                                                   (f.folder() / "x.fdb").string()),
                                              "Password", kSecretPassword));
                    },
                    {"T100", "-a"}, "0", "start-up (connecting to 127.0.0.1/1:"},
        FailedStart{"ProbeRefused",
                    [](test::TestDatabase& f) { return f.definitionFile(); },
                    {"T100", "-a"}, "1", "start-up (split-return probe): Dynamic SQL Error", false,
                    "ALTER TABLE SALBK_SUB DROP ASTOCK_QTY"},
        FailedStart{"IdWithoutBig5Form",
                    [](test::TestDatabase& f) { return f.definitionFile(); },
                    {"P\xF0\x9F\x98\x80", "-a"}, "1", "cannot be written in Big5"},
        FailedStart{"ReadOnlyDatabase",
                    [](test::TestDatabase& f) { return f.definitionFile(); },
                    {"T100", "-a"}, "1", "read-only database", true}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

// With an operator there, the same failure leaves the window open and its box waiting.
TEST_F(UnattendedRunTest, OperatorStartWaitsForTheOperator) {
    test::RunningProgram program(VORNEL_PROGRAM, {"T100"},
                                 {{"QT_QPA_PLATFORM", "offscreen"},
                                  {"VORNEL_CONNECTIONS", (fixture.folder() / "missing.ini").string()},
                                  {"VORNEL_ERROR_TIMEOUT", "0"}},
                                 fixture.folder());
    EXPECT_EQ(program.wait(5s), -1);
    EXPECT_TRUE(program.running());
    EXPECT_NE(program.errors().find("missing.ini' not found"), std::string::npos) << program.errors();
}

TEST_F(UnattendedRunTest, CorrectsOneProductAndEndsByItself) {
    // A01 has no lending lines for T100: its lent quantity is left as it was.
    fixture.exec("UPDATE STORE_QTY SET LEND_QTY = 99 WHERE PROD_ID = 'T100' AND STOCK_ID = 'A01'");
    // Rows of T100 ("=") or of every other product ("<>").
    auto balances = [&](const std::string& op) {
        return fixture.rows("SELECT PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY WHERE PROD_ID " + op +
                            " 'T100' ORDER BY 1, 2");
    };
    auto totals = [&](const std::string& op) {
        return fixture.rows("SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY FROM PRODUCT WHERE PROD_ID " + op +
                            " 'T100' ORDER BY 1");
    };
    const Rows otherBalances = balances("<>"), otherTotals = totals("<>");
    auto result = runVornel({"T100", "-a"});
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    EXPECT_EQ(balances("="),
              (Rows{{"T100", "A01", "112", "99"}, {"T100", "A02", "39", "-2"}, {"T100", "A03", "21", "0"},
                    {"T100", "B/01", "5", "0"}, {"T100", "Z9", "100", "0"}}));
    EXPECT_EQ(totals("="), (Rows{{"T100", "277", "136", "97"}}));
    EXPECT_EQ(balances("<>"), otherBalances);
    EXPECT_EQ(totals("<>"), otherTotals);
    // Only the scrap line with a product is left.
    EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VOID_SUB"), "1");
}

TEST_F(UnattendedRunTest, FailedRunEndsWithStatusOne) {
    // The on-hand view needs this table; the lent run before it has asked to close.
    fixture.exec("DROP TABLE ASMPROD_TARSUB");
    auto result = runVornel({"T100", "-a"});
    EXPECT_EQ(result.exitStatus, 1) << result.output << result.errors;
    EXPECT_EQ(fixture.value("SELECT LEND_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A02'"), "-2");
    EXPECT_EQ(fixture.value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'T100' AND STOCK_ID = 'A01'"), "91");
}

namespace {

// Answered without a display and without a database: no platform plug-in is chosen and
// none could start.
TEST(WindowCommandLineTest, HelpAndVersionAreAnsweredWithoutADisplay) {
    const std::map<std::string, std::optional<std::string>> noDisplay{
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt},
        {"VORNEL_CONNECTIONS", "/nonexistent/dbxconnections.ini"}};
    const struct {
        const char* argument;
        const char* output;
    } cases[] = {{"--help", "PRODUCT -a"}, {"-h", "--version"}, {"--version", "Firebird client library "}};
    for (const auto& c : cases) {
        test::ProcessResult run = test::runProcess(VORNEL_PROGRAM, {c.argument}, noDisplay, std::chrono::seconds(30));
        EXPECT_EQ(run.exitStatus, 0) << c.argument << ": " << run.errors;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.argument << ": " << run.output;
    }
}

} // namespace
