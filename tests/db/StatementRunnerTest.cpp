/*
 * Runs statements through Database's connection and checks what they leave behind and how their
 * results read. Each statement's work has to be committed by the time execute returns, and a
 * ResultSet has to hold its rows independently of later changes. The runner tests share one server
 * database, so they keep apart by key prefixes and names; the embedded test makes a database of
 * its own.
 */
#include "db/Database.h"
#include "db/DbError.h"
#include "db/TextCodec.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace vornel;

class StatementRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture_ = new test::TestDatabase("runner"); }
    static void TearDownTestSuite() { delete fixture_; }

    db::Database database{fixture_->definitionFile()};
    static test::TestDatabase* fixture_;
};
test::TestDatabase* StatementRunnerTest::fixture_ = nullptr;

TEST_F(StatementRunnerTest, SchemaStatementIsVisibleToTheNextStatement) {
    auto& connection = database.connection();
    // The view can be selected from only once its creation is committed, so this fails if execute
    // leaves its transaction open.
    connection.execute("CREATE VIEW V_PROBE (A) AS SELECT 1 FROM RDB$DATABASE");
    EXPECT_EQ(connection.execute("SELECT A FROM V_PROBE").firstValue(), "1");
    connection.execute("DROP VIEW V_PROBE");
    EXPECT_THROW(connection.execute("SELECT A FROM V_PROBE"), db::DbError);
}

TEST_F(StatementRunnerTest, EarlierStatementsStayCommittedAfterAFailure) {
    database.connection().execute("INSERT INTO STOCK_ITEM (STOCK_ID) VALUES ('KEEP')");
    try {
        database.connection().execute("INSERT INTO NO_SUCH_TABLE VALUES (1)");
        FAIL() << "the statement should fail";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
    }
    // Read through the fixture rather than the connection under test, so the row counts only if it
    // was committed.
    EXPECT_EQ(fixture_->value("SELECT COUNT(*) FROM STOCK_ITEM WHERE STOCK_ID = 'KEEP'"), "1");
}

TEST_F(StatementRunnerTest, ResultIsASnapshotWhileItsRowsAreUpdated) {
    fixture_->execScript("INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('S1', 1);"
                         "INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('S2', 2);");
    auto& connection = database.connection();
    // The prefix keeps out rows that other tests put into the shared PRODUCT table.
    const db::ResultSet list = connection.execute(
        "SELECT PROD_ID, NOW_QTY FROM PRODUCT WHERE PROD_ID STARTING WITH 'S' ORDER BY PROD_ID");
    ASSERT_EQ(list.rowCount(), 2u);
    std::vector<std::string> seen;
    for (size_t r = 0; r < list.rowCount(); ++r) {
        // Both changes come before the first row is read. By then the table has S1 at 11 and no
        // S2, yet the list must still give 1 and 2.
        connection.execute("UPDATE PRODUCT SET NOW_QTY = NOW_QTY + 10");
        connection.execute("DELETE FROM PRODUCT WHERE PROD_ID = 'S2'");
        // The second name is in lower case on purpose: column() finds a field whatever its case.
        seen.push_back(*list.at(r, list.column("PROD_ID")) + "=" + *list.at(r, list.column("now_qty")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"S1=1", "S2=2"}));
    try {
        list.column("NO_SUCH");
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_STREQ(e.what(), "Field 'NO_SUCH' not found");
    }
}

TEST_F(StatementRunnerTest, LinesReachTheServerEachEndedByCrLf) {
    // Split inside a string literal: the literal holds the line break.
    db::ResultSet result =
        database.connection().execute(db::joinLines({"SELECT 'A", "B' AS T FROM", "RDB$DATABASE"}));
    // The line break comes back as data, so a bare line feed between the lines would show here as
    // "A\nB".
    EXPECT_EQ(result.at(0, result.column("T")), "A\r\nB");
}

TEST_F(StatementRunnerTest, ValuesReadAsText) {
    db::ResultSet q = database.connection().execute(
        "SELECT CAST('W1' AS CHAR(5)) AS FIXED, CAST(12.5 AS NUMERIC(15,3)) AS NUM,"
        " CAST(0.1 AS DOUBLE PRECISION) + CAST(0.2 AS DOUBLE PRECISION) AS DBL,"
        " CAST(NULL AS INTEGER) AS NOTHING FROM RDB$DATABASE");
    ASSERT_EQ(q.rowCount(), 1u);
    // CHAR(5) keeps its padding, two letters and three blanks, while the NUMERIC below loses its
    // trailing zeros: 12.500 reads "12.5".
    EXPECT_EQ(q.at(0, q.column("FIXED")), "W1   ");
    EXPECT_EQ(q.at(0, q.column("NUM")), "12.5");
    // The sum as a double is 0.30000000000000004; fifteen digits round it to 0.3.
    EXPECT_EQ(q.at(0, q.column("DBL")), "0.3");
    EXPECT_EQ(q.at(0, q.column("NOTHING")), std::nullopt);
}

TEST_F(StatementRunnerTest, EmptyResultReadsAsNull) {
    db::ResultSet none = database.connection().execute("SELECT PROD_ID FROM PRODUCT WHERE 1 = 0");
    EXPECT_EQ(none.rowCount(), 0u);
    // No row and a NULL in the first row both give nullopt here; only rowCount() tells them apart.
    EXPECT_EQ(none.firstValue(), std::nullopt);
}

TEST_F(StatementRunnerTest, BoundValuesRoundTripByteForByte) {
    auto& connection = database.connection();
    // Quotes, a comment marker and Big5 bytes, including a pair iconv does not map back.
    std::string id = "O'Brien\"--;" + db::big5FromUtf8("倉庫") + "\xF9\xFE";
    // Spliced into the statement's text, the quote in the id would end its literal; bound, it is
    // plain data. The nullopt binds NULL.
    connection.execute("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)", {id, std::nullopt});
    db::ResultSet row =
        connection.execute("SELECT STOCK_ID, STOCK_NAME FROM STOCK_ITEM WHERE STOCK_ID = ?", {id});
    ASSERT_EQ(row.rowCount(), 1u);
    EXPECT_EQ(row.at(0, 0), id);
    EXPECT_EQ(row.at(0, 1), std::nullopt);
    // A numeric column takes its value as text; empty text does not convert.
    connection.execute("INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES (?, ?)", {id, "12.5"});
    // The doubled quote stands for one, so the prefix is O' and finds the row without spelling out
    // the Big5 bytes.
    EXPECT_EQ(fixture_->value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID STARTING WITH 'O'''"), "12.5");
    // Empty text is a value to convert, not a NULL, so the server's refusal must come through as a
    // DbError.
    EXPECT_THROW(connection.execute("UPDATE PRODUCT SET NOW_QTY = ?", {""}), db::DbError);
    // One marker and no value must also throw.
    EXPECT_THROW(connection.execute("UPDATE PRODUCT SET NOW_QTY = ?", {}), db::DbError);
}

TEST(EmbeddedDatabase, PlainPathOpensTheFileWithoutTheServer) {
    test::TestDatabase fixture("embedded", test::TestDatabase::Mode::Embedded);
    // Declared after the fixture, so it is destroyed first, before the database it uses.
    db::Database database(fixture.definitionFile());
    database.connection().execute("INSERT INTO STOCK_ITEM (STOCK_ID) VALUES (?)", {"E1"});
    // Counts without a WHERE, which works because no other test writes to this database.
    EXPECT_EQ(database.connection().execute("SELECT COUNT(*) FROM STOCK_ITEM").firstValue(), "1");
}
