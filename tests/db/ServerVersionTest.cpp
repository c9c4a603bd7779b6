/*
 * Checks how a Firebird server's version is read and what the client does with it, first on plain
 * strings, then against a live test database. The string cases run through parseServerVersion and
 * requireSupportedServer, which returns for a server it takes and throws a DbError otherwise. The
 * live tests share one TestDatabase for the whole suite, so what a test leaves in it stays for the
 * next, while each test builds its own Database object.
 */
#include "db/Database.h"
#include "db/DatabaseIdentity.h"
#include "db/DbError.h"
#include "db/ServerVersion.h"
#include "tests/support/TestDatabase.h"

#include <gmock/gmock.h>

using namespace vornel;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

namespace {

struct VersionCase {
    const char* text;
    const char* number;   // as number() gives it
    const char* refusal;  // a part of the refusal, or nullptr when the server is taken
};

TEST(ServerVersionTest, ServersFrom25OnAreTakenOlderOnesAndUnnamedOnesRefusedByVersion) {
    // The number keeps the first three parts after the V and drops the build: "LI-V5.0.4.1812"
    // gives "5.0.4". The 2.5.9 and 2.1.7 rows stand on either side of the limit.
    const VersionCase cases[] = {
        {"LI-V5.0.4.1812 Firebird 5.0", "5.0.4", nullptr},
        {"WI-V4.0.5.3140 Firebird 4.0", "4.0.5", nullptr},
        {"LI-V3.0.11.33637 Firebird 3.0", "3.0.11", nullptr},
        {"WI-V2.5.9.27139 Firebird 2.5", "2.5.9", nullptr},
        {"LI-V2.1.7.18553 Firebird 2.1", "2.1.7", "runs Firebird 2.1.7 (LI-V2.1.7.18553 Firebird 2.1), older than Firebird 2.5"},
        {"WI-V1.5.6.5026 Firebird 1.5", "1.5.6", "runs Firebird 1.5.6"},
        {"", "unknown", "did not say which Firebird it is (no version text)"},
        {"Vendor server", "unknown", "did not say which Firebird it is (\"Vendor server\")"},
    };
    for (const VersionCase& c : cases) {
        // Parsing does not refuse anything: unreadable text gives the number "unknown", and only
        // requireSupportedServer throws.
        const db::ServerVersion version = db::parseServerVersion(c.text);
        EXPECT_EQ(version.number(), c.number) << c.text;
        if (!c.refusal) {
            EXPECT_NO_THROW(db::requireSupportedServer(version, "store:/db.fdb")) << c.text;
            continue;
        }
        try {
            db::requireSupportedServer(version, "store:/db.fdb");
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << c.text << " should be refused";
        } catch (const db::DbError& e) {
            EXPECT_THAT(e.what(), HasSubstr("the server of store:/db.fdb")) << c.text;
            EXPECT_THAT(e.what(), HasSubstr(c.refusal)) << c.text;
        }
    }
}

class ServerTest : public ::testing::Test {
protected:
    // Runs before the first test object is built, so fixture_ is set when the database member asks
    // it for the definition file.
    static void SetUpTestSuite() { fixture_ = new test::TestDatabase("server"); }
    static void TearDownTestSuite() { delete fixture_; }

    db::Database database{fixture_->definitionFile()};
    static test::TestDatabase* fixture_;
};
test::TestDatabase* ServerTest::fixture_ = nullptr;

TEST_F(ServerTest, ConnectionKnowsTheServersVersionAsTheEngineNamesItself) {
    db::SqlConnection& connection = database.connection();
    // Opened explicitly, as no statement runs on this connection before its version is read.
    connection.open();
    const std::string engine = fixture_->value("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
    EXPECT_EQ(connection.serverVersion().number(), engine);
    EXPECT_THAT(connection.serverVersion().text, HasSubstr("V" + engine));
}

// Sums of exact numbers are INT128 from 4.0 on, times carry a zone: each arrives as a type
// this client reads, and the database's creation time reads as it did on 3.0.
TEST_F(ServerTest, NewerTypesArriveAsTheOlderOnesAndTheIdentityReadsAlike) {
    fixture_->execScript("INSERT INTO STORE_QTY VALUES ('N1', 'W1', 0, 1.5, 0);"
                         "INSERT INTO STORE_QTY VALUES ('N1', 'W2', 0, 2.25, 0);");
    db::SqlConnection& connection = database.connection();
    // The rows add up to 1.5 + 2.25 = 3.75, and 1.5 * 3.75 = 5.625.
    db::ResultSet row = connection.execute(
        "SELECT SUM(NOW_QTY), CURRENT_TIMESTAMP, CAST(1.5 AS DOUBLE PRECISION) * SUM(NOW_QTY) FROM STORE_QTY "
        "WHERE PROD_ID = 'N1'");
    EXPECT_EQ(row.at(0, 0), "3.75");
    // The anchors leave no room for a fraction or a zone after the seconds.
    EXPECT_THAT(*row.at(0, 1), ContainsRegex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    EXPECT_EQ(row.at(0, 2), "5.625");
    EXPECT_THAT(db::identifyDatabase(connection),
                ContainsRegex("^created [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{4}, "
                              "page size 8192, file /"));
}

// Only a server from 4.0 on can be asked for its own types; this client cannot read them.
TEST_F(ServerTest, ATypeThisClientCannotReadNamesTheStatement) {
    db::SqlConnection& connection = database.connection();
    connection.open();
    if (!connection.serverVersion().atLeast(4, 0)) GTEST_SKIP() << "no server type a 3.0 client cannot read";
    // Makes the server send INT128 as it is instead of converting it to a type the client reads.
    connection.execute("SET BIND OF INT128 TO NATIVE");
    const std::string statement = "SELECT CAST(1 AS INT128) AS BIG FROM RDB$DATABASE";
    try {
        connection.execute(statement);
        ADD_FAILURE() << "an INT128 column should not be read";
    } catch (const db::DbError& e) {
        EXPECT_THAT(e.what(), HasSubstr("INT128"));
        EXPECT_THAT(e.what(), HasSubstr("statement: " + statement));
        EXPECT_EQ(e.statement(), statement);
    }
    // The setting was this attachment's: a new one reads the type as before.
    connection.close();
    // Runs without a call to open(): execute has to connect again by itself after close().
    EXPECT_EQ(connection.execute("SELECT CAST(1 AS INT128) AS BIG FROM RDB$DATABASE").firstValue(), "1");
}

} // namespace
