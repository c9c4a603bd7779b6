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
    database.SQLQuery1.run({"CREATE VIEW V_PROBE (A) AS SELECT 1 FROM RDB$DATABASE"});
    database.SQLQuery1.openQuery({"SELECT A FROM V_PROBE"});
    EXPECT_EQ(database.SQLQuery1.fieldAsText(0), "1");
    database.SQLQuery1.run({"DROP VIEW V_PROBE"});
    EXPECT_THROW(database.SQLQuery1.openQuery({"SELECT A FROM V_PROBE"}), db::DbError);
}

TEST_F(StatementRunnerTest, EarlierStatementsStayCommittedAfterAFailure) {
    database.SQLQuery1.run({"INSERT INTO STOCK_ITEM (STOCK_ID) VALUES ('KEEP')"});
    try {
        database.SQLQuery1.run({"INSERT INTO NO_SUCH_TABLE VALUES (1)"});
        FAIL() << "the statement should fail";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fixture_->value("SELECT COUNT(*) FROM STOCK_ITEM WHERE STOCK_ID = 'KEEP'"), "1");
}

TEST_F(StatementRunnerTest, ListIsASnapshotWhileItsRowsAreUpdated) {
    fixture_->execScript("INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('S1', 1);"
                         "INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('S2', 2);");
    auto& list = database.CDS_LIST;
    list.setCommandText("SELECT PROD_ID, NOW_QTY FROM PRODUCT WHERE PROD_ID STARTING WITH 'S' ORDER BY PROD_ID");
    list.open();
    ASSERT_EQ(list.recordCount(), 2u);
    std::vector<std::string> seen;
    for (list.first(); !list.eof(); list.next()) {
        database.SQLQuery1.run({"UPDATE PRODUCT SET NOW_QTY = NOW_QTY + 10"});
        database.SQLQuery1.run({"DELETE FROM PRODUCT WHERE PROD_ID = 'S2'"});
        seen.push_back(list.fieldAsText("PROD_ID") + "=" + list.fieldAsText("now_qty"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"S1=1", "S2=2"}));
    try {
        list.first();
        list.fieldAsText("NO_SUCH");
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_STREQ(e.what(), "CDS_LIST: Field 'NO_SUCH' not found");
    }
    list.close();
    EXPECT_FALSE(list.active());
}

TEST_F(StatementRunnerTest, LinesReachTheServerEachEndedByCrLf) {
    // Split inside a string literal: the literal holds the line break.
    database.SQLQuery1.openQuery({"SELECT 'A", "B' AS T FROM", "RDB$DATABASE"});
    EXPECT_EQ(database.SQLQuery1.fieldByNameAsText("T"), "A\r\nB");
}

TEST_F(StatementRunnerTest, ValuesReadAsText) {
    database.SQLQuery1.openQuery(
        {"SELECT CAST('W1' AS CHAR(5)) AS FIXED, CAST(12.5 AS NUMERIC(15,3)) AS NUM,",
         " CAST(0.1 AS DOUBLE PRECISION) + CAST(0.2 AS DOUBLE PRECISION) AS DBL,",
         " CAST(NULL AS INTEGER) AS NOTHING FROM RDB$DATABASE"});
    auto& q = database.SQLQuery1;
    EXPECT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByNameAsText("FIXED"), "W1   ");
    EXPECT_EQ(q.fieldByNameAsText("NUM"), "12.5");
    EXPECT_EQ(q.fieldByNameAsText("DBL"), "0.3");
    EXPECT_TRUE(q.fieldIsNull(3));
    EXPECT_EQ(q.fieldByNameAsText("NOTHING"), "");
    EXPECT_THROW(q.fieldByNameAsText("MISSING"), db::DbError);
}

TEST_F(StatementRunnerTest, EmptyResultReadsAsNull) {
    database.SQLQuery1.openQuery({"SELECT PROD_ID FROM PRODUCT WHERE 1 = 0"});
    EXPECT_TRUE(database.SQLQuery1.isEmpty());
    EXPECT_TRUE(database.SQLQuery1.fieldIsNull(0));
    EXPECT_EQ(database.SQLQuery1.fieldAsText(0), "");
    database.CDS_STOCK.setCommandText("SELECT STOCK_ID FROM STOCK_ITEM WHERE 1 = 0");
    database.CDS_STOCK.open();
    EXPECT_EQ(database.CDS_STOCK.recordCount(), 0u);
    EXPECT_TRUE(database.CDS_STOCK.eof());
}

TEST_F(StatementRunnerTest, BoundValuesRoundTripByteForByte) {
    // Quotes, a comment marker and Big5 bytes, including a pair iconv does not map back.
    std::string id = "O'Brien\"--;" + db::big5FromUtf8("倉庫") + "\xF9\xFE";
    database.SQLQuery1.run({"INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)"},
                           {id, std::nullopt});
    database.SQLQuery1.openQuery({"SELECT STOCK_ID, STOCK_NAME FROM STOCK_ITEM WHERE STOCK_ID = ?"}, {id});
    EXPECT_EQ(database.SQLQuery1.fieldAsText(0), id);
    EXPECT_TRUE(database.SQLQuery1.fieldIsNull(1));
    // A numeric column takes its value as text; empty text does not convert.
    database.SQLQuery1.run({"INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES (?, ?)"}, {id, "12.5"});
    EXPECT_EQ(fixture_->value("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID STARTING WITH 'O'''"), "12.5");
    EXPECT_THROW(database.SQLQuery1.run({"UPDATE PRODUCT SET NOW_QTY = ?"}, {""}), db::DbError);
    EXPECT_THROW(database.SQLQuery1.run({"UPDATE PRODUCT SET NOW_QTY = ?"}, {}), db::DbError);
}

TEST(EmbeddedDatabase, PlainPathOpensTheFileWithoutTheServer) {
    test::TestDatabase fixture("embedded", test::TestDatabase::Mode::Embedded);
    db::Database database(fixture.definitionFile());
    database.SQLQuery1.run({"INSERT INTO STOCK_ITEM (STOCK_ID) VALUES (?)"}, {"E1"});
    database.SQLQuery1.openQuery({"SELECT COUNT(*) FROM STOCK_ITEM"});
    EXPECT_EQ(database.SQLQuery1.fieldAsText(0), "1");
}
