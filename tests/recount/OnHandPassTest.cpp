/*
 * Runs the on-hand recount of single warehouses against a real Firebird database, without the
 * roll-ups into product totals. A test puts in opening balances and document lines, calls the
 * pass, and then reads the stored balances along with the log, gauge and notices that the
 * fixture's window collected. The pass builds a view named after the warehouse, totals it by
 * product and writes the totals to balance rows that exist. Later tests cover that view's life:
 * when it is kept, made again or refused, and what has been written by the time something fails.
 * Context, writer and window are shared by all passes of one test, so settings made before a pass
 * stay in force for the next.
 */
#include "db/DbError.h"
#include "db/FirebirdHandles.h"
#include "recount/sql/MovementSources.h"
#include "recount/run/WarehousePasses.h"
#include "support/DatabaseFile.h"
#include "tests/recount/EngineFixture.h"

#include <fstream>
#include <map>
#include <memory>

using namespace vornel;
using test::EngineTest;

namespace {

// Another connection with a cursor open on a view, for as long as it lives.
class ViewReader {
public:
    ViewReader(const std::string& database, const std::string& view) {
        attachment_.attach(database, support::loginParameters("SYSDBA", test::testPassword()));
        // Read-only and nowait, so the reader changes no data and never waits for a lock itself;
        // it only keeps the view in use.
        tr_ = std::make_unique<db::Transaction>(
            attachment_, std::vector<char>{isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_nowait});
        stmt_ = std::make_unique<db::StatementHandle>(attachment_);
        const std::string sql = "SELECT * FROM " + view;
        db::Status st;
        // The length 0 tells the client library that the text ends at its null character; the 3 is
        // the SQL dialect.
        isc_dsql_prepare(st.get(), tr_->handle(), stmt_->handle(), 0, sql.c_str(), 3, nullptr);
        st.check();
        // Executing a SELECT opens its cursor. No row is fetched, and the cursor stays open until
        // the statement handle goes.
        isc_dsql_execute(st.get(), tr_->handle(), stmt_->handle(), 3, nullptr);
        st.check();
    }

private:
    // The order matters: members are destroyed from last to first, so the statement goes before
    // its transaction, and both before the attachment they were built on.
    db::Attachment attachment_;
    std::unique_ptr<db::Transaction> tr_;
    std::unique_ptr<db::StatementHandle> stmt_;
};

class OnHandPassTest : public EngineTest {
protected:
    void SetUp() override {
        // In STORE_QTY the third value is the opening quantity and the fourth is NOW_QTY. The
        // stored 999 is deliberately far from the opening 10: a row that still shows 999 was not
        // written, and one that shows 10 was recounted without any movement.
        fixture->execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
            INSERT INTO STOCK_ITEM VALUES ('W3', 'Third');
            INSERT INTO PRODUCT (PROD_ID, STOCK_QTY) VALUES ('P1', 'Y');
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 999, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W2', 10, 999, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W3', 10, 999, 0);
        )");
    }

    // Calls the recount directly, so an error reaches the test as the exception the pass threw.
    // The split flag and the single product are taken from the fixture's state and must be set
    // before the call.
    void pass(const std::string& stock) {
        recount::recountOnHand(context, writer, warehousePass(stock));
    }
};

} // namespace

TEST_F(OnHandPassTest, EachSourceMovesTheRightWarehouseByItsSignedAmount) {
    struct Case {
        std::string document;
        int splitFlag;
        // Also the list of warehouses to recount: one that is not named here gets no pass in that
        // case.
        std::map<std::string, std::string> expected; // warehouse -> NOW_QTY (opening 10)
    };
    const std::string d = "'2024/05/01'";
    // Where a line has two quantities, both count: the first sale gives 10 - 4 - 1 = 5. A null in
    // either makes the line's sum null, so the second sale leaves 10. The return shows the split:
    // with flag 0 all of it goes to W1, 10 + 5 + 1 = 16; with flag 1 W1 gets only the 1, while W2
    // gets 3 and W3 gets 2, hence 11, 13 and 12.
    const std::vector<Case> cases = {
        {"INSERT INTO SAL_SUB VALUES ('P1', 'W1', 4, 1, " + d + ")", 0, {{"W1", "5"}}},
        {"INSERT INTO SAL_SUB VALUES ('P1', 'W1', 4, NULL, " + d + ")", 0, {{"W1", "10"}}},
        {"INSERT INTO SALBK_SUB VALUES ('P1', 'W1', 5, 1, 'W2', 'W3', 3, 2, " + d + ")", 0,
         {{"W1", "16"}, {"W2", "10"}, {"W3", "10"}}},
        {"INSERT INTO SALBK_SUB VALUES ('P1', 'W1', 5, 1, 'W2', 'W3', 3, 2, " + d + ")", 1,
         {{"W1", "11"}, {"W2", "13"}, {"W3", "12"}}},
        {"INSERT INTO INSTORAGE_SUB VALUES ('P1', 'W1', 3, 1, " + d + ")", 0, {{"W1", "14"}}},
        {"INSERT INTO INSTORAGEBK_SUB VALUES ('P1', 'W1', 3, 1, " + d + ")", 0, {{"W1", "6"}}},
        {"INSERT INTO MOVE_SUB VALUES ('P1', 'W1', 'W2', 5, " + d + ")", 0, {{"W1", "5"}, {"W2", "15"}}},
        {"INSERT INTO CHGQTY_SUB VALUES ('P1', 'W1', -2.5, " + d + ")", 0, {{"W1", "7.5"}}},
        {"INSERT INTO POS_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO POS_SUB_DET VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO POSCHANGE_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO TAKEITEM_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO TAKEITEMBK_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "12"}}},
        {"INSERT INTO END_WORK VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "12"}}},
        {"INSERT INTO TRNOUT_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO TRNIN_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "12"}}},
        {"INSERT INTO SAL_SUB_DET VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO SALBK_SUB_DET VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "12"}}},
        {"INSERT INTO VOID_SUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO ASMPROD_SRCSUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "8"}}},
        {"INSERT INTO ASMPROD_TARSUB VALUES ('P1', 'W1', 2, " + d + ")", 0, {{"W1", "12"}}},
        // Lines without a date never count; lending is not on-hand stock.
        {"INSERT INTO SAL_SUB VALUES ('P1', 'W1', 4, 1, NULL)", 0, {{"W1", "10"}}},
        {"INSERT INTO LEND_SUB VALUES ('P1', 'W1', 4, " + d + ")", 0, {{"W1", "10"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document + std::string(" flag ") + std::to_string(c.splitFlag));
        // Only the documents are cleared between cases. The balances can keep the last case's
        // result, because a pass works from the opening quantity and replaces NOW_QTY instead of
        // adding to it.
        for (const auto& table : recount::documentTables()) fixture->exec("DELETE FROM " + table);
        fixture->exec(c.document);
        context.splitReturns = c.splitFlag == 1;
        for (const auto& [stock, qty] : c.expected) {
            // A pass writes its own warehouse only, so both ends of a move need one each before
            // they can be compared.
            pass(stock);
            EXPECT_EQ(nowQty("P1", stock), qty) << stock;
        }
    }
}

TEST_F(OnHandPassTest, LogsEveryProductAndWritesOnlyExistingBalanceRows) {
    fixture->execScript(R"(
        INSERT INTO STORE_QTY VALUES ('P2', 'W1', NULL, 999, 0);
        INSERT INTO SAL_SUB VALUES ('P9', 'W1', 1.25, 0, '2024/01/01');
        INSERT INTO SAL_SUB_DET VALUES ('', 'W1', 2, '2024/01/01');
        INSERT INTO POS_SUB_DET VALUES ('', 'W1', 7, '2024/01/01');
    )");
    pass("W1");
    // Sorted so that the comparison does not depend on the order in which the server returns the
    // groups.
    std::sort(window.log.begin(), window.log.end());
    // The empty id totals -2 from the SAL_SUB_DET line alone; if the POS_SUB_DET line with the
    // empty id counted as well, it would be -9. P2's null opening gives a null total, which is
    // logged as a blank quantity.
    EXPECT_EQ(window.log, (std::vector<std::string>{"品號:  數量:-2", "品號:P1  數量:10",
                                                    "品號:P2  數量:", "品號:P9  數量:-1.25"}));
    // The null total is stored as 0, not as null.
    EXPECT_EQ(nowQty("P2", "W1"), "0");
    // The three P1 rows and P2: neither P9 nor the empty id was given a balance row, though both
    // were logged.
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM STORE_QTY"), "4");
    // The gauge counts product totals, including those that have no row to write.
    EXPECT_EQ(window.productGauge.maximum, 4);
    EXPECT_EQ(window.productGauge.value, 4);
    EXPECT_TRUE(window.notices.empty());
}

TEST_F(OnHandPassTest, EmptyWarehouseLeavesGaugeAndLogAlone) {
    fixture->exec("INSERT INTO STOCK_ITEM VALUES ('W4', 'Empty')");
    pass("W4");
    EXPECT_TRUE(window.log.empty());
    // With no totals to go through, the pass does not set the gauge to a range of 0; it still
    // reads as it did before.
    EXPECT_EQ(window.productGauge.maximum, 100);
    EXPECT_EQ(window.productGauge.value, 50);
    // The view is made before the pass can know that it has no rows, so it exists even for an
    // empty warehouse.
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VIEW_W4'"), "1");
}

TEST_F(OnHandPassTest, NullProductIdRowIsReportedAndStillWritten) {
    fixture->exec("INSERT INTO STORE_QTY VALUES (NULL, 'W1', 3, 999, 0)");
    pass("W1");
    // The null id is reported as a notice in place of a log line, and the pass goes on to P1.
    EXPECT_EQ(window.notices, std::vector<std::string>{"1品號:  Error!"});
    EXPECT_EQ(window.log, std::vector<std::string>{"品號:P1  數量:10"});
    // Its write, for the empty id, matches no row; the next row is still written.
    EXPECT_EQ(fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID IS NULL"), "999");
    EXPECT_EQ(nowQty("P1", "W1"), "10");
}

TEST_F(OnHandPassTest, SingleProductModeTouchesOnlyTheTarget) {
    fixture->execScript(R"(
        INSERT INTO STORE_QTY VALUES ('P2', 'W1', 4, 999, 0);
        INSERT INTO SAL_SUB VALUES ('P2', 'W1', 1, 0, '2024/01/01');
    )");
    singleProduct("P1");
    pass("W1");
    EXPECT_EQ(nowQty("P1", "W1"), "10");
    // A pass over all products would have written 4 - 1 = 3 here.
    EXPECT_EQ(nowQty("P2", "W1"), "999");
    EXPECT_EQ(window.log, std::vector<std::string>{"品號:P1  數量:10"});
    EXPECT_EQ(window.productGauge.maximum, 1);
}

TEST_F(OnHandPassTest, ReplacesAnOldViewAndKeepsBig5FlagsAndIds) {
    fixture->execScript(R"(
        INSERT INTO STOCK_ITEM VALUES ('倉一', '台北');
        INSERT INTO STORE_QTY VALUES ('品甲', '倉一', 2, 0, 0);
        INSERT INTO INSTORAGE_SUB VALUES ('品甲', '倉一', 5, 0, '2024/02/01');
    )");
    pass("倉一");
    // The second pass meets the view left by the first. The result must still be 2 + 5 = 7, with
    // nothing counted twice.
    pass("倉一");
    EXPECT_EQ(nowQty("品甲", "倉一"), "7");
    // The name goes into the catalogue in UTF-8; the flags stay Big5 data.
    auto flags = fixture->connection().execute("SELECT FLAG FROM \"VIEW_倉一\" ORDER BY FLAG");
    // One row for the opening balance and one for the receipt; sources without lines for this
    // warehouse add none.
    ASSERT_EQ(flags.rowCount(), 2u);
    EXPECT_EQ(db::utf8FromBig5(*flags.at(0, 0)), "期初");
    EXPECT_EQ(db::utf8FromBig5(*flags.at(1, 0)), "進貨");
    EXPECT_EQ(window.log.back(), "品號:品甲  數量:7");
}

TEST_F(OnHandPassTest, HostileIdsAreData) {
    const std::string stock = "W'\"--;倉";
    const std::string product = "P'\"; DROP TABLE PRODUCT; --";
    // The ids are bound as parameters, in the Big5 bytes the tables hold, so their quotes need no
    // escaping in the set-up.
    fixture->connection().execute("INSERT INTO STORE_QTY VALUES (?, ?, 1, 0, 0)",
                                  {db::big5FromUtf8(product), db::big5FromUtf8(stock)});
    fixture->connection().execute("INSERT INTO SAL_SUB VALUES (?, ?, 3, 0, '2024/01/01')",
                                  {db::big5FromUtf8(product), db::big5FromUtf8(stock)});
    singleProduct(product);
    // The warehouse id becomes part of the view's name, and a name cannot be bound as a parameter.
    // Its quotes must therefore be escaped in the statement text, or the CREATE would break off in
    // the middle of the name.
    pass(stock);
    auto written = fixture->connection().execute(
        "SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = ?",
        {db::big5FromUtf8(product), db::big5FromUtf8(stock)});
    ASSERT_EQ(written.rowCount(), 1u);
    // Opening 1 less the 3 sold.
    EXPECT_EQ(*written.at(0, 0), "-2");
    EXPECT_EQ(fixture->value("SELECT COUNT(*) FROM PRODUCT"), "1");
    // This system table lists what each view reads from, so a count above 0 shows that the view
    // exists under exactly this name. The name is bound in UTF-8, unlike the Big5 ids above.
    auto views = fixture->connection().execute(
        "SELECT COUNT(*) FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = ?",
        {"VIEW_" + stock});
    EXPECT_NE(*views.at(0, 0), "0");
}

// Names are up to 31 characters before Firebird 4.0, 63 from it on.
TEST_F(OnHandPassTest, LongWarehouseIdFailsAtCreateWithoutWritingWhereTheServerCannotNameItsView) {
    // With the VIEW_ prefix the name is 35 characters long: over the older limit of 31, within the
    // newer one of 63.
    const std::string stock(30, 'X');
    fixture->exec("INSERT INTO STORE_QTY VALUES ('P1', '" + stock + "', 5, 999, 0)");
    if (fixture->connection().serverVersion().atLeast(4, 0)) {
        pass(stock);
        EXPECT_EQ(nowQty("P1", stock), "5");
        return;
    }
    EXPECT_THROW(pass(stock), db::DbError);
    // The view comes before any write, so its failure leaves the balance as it was.
    EXPECT_EQ(nowQty("P1", stock), "999");
    EXPECT_TRUE(window.log.empty());
}

// Another program's view of the name (or an older one of ours) must go first.
TEST_F(OnHandPassTest, DropRefusedWhileInUseFailsWithTheCreateErrorAndWritesNothing) {
    // Same name as the pass would use, but another definition, so the pass cannot keep it and has
    // to drop it.
    fixture->exec("CREATE VIEW VIEW_W1 (PROD_ID, STOCK_ID, QTY, FLAG) AS "
                  "SELECT PROD_ID, STOCK_ID, NOW_QTY, '' FROM STORE_QTY");
    fixture->exec("UPDATE STORE_QTY SET NOW_QTY = 999");
    // Waiting on locks would wait for the other connection to finish.
    std::string ini = test::readFile(fixture->definitionFile());
    // 16 is the length of "WaitOnLocks=True". If the setting were not in the file, find would
    // return npos and replace would throw, so the test cannot go on with waiting still switched
    // on.
    ini.replace(ini.find("WaitOnLocks=True"), 16, "WaitOnLocks=False");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything reads it again.
    std::ofstream(fixture->definitionFile()) << ini;
    // Closed so that the pass has to connect anew, with the changed setting.
    database.connection().close();
    // Another connection keeps a cursor open on the old view.
    ViewReader reader(fixture->databaseName(), "VIEW_W1");

    try {
        pass("W1");
        FAIL() << "the pass should fail";
    } catch (const db::DbError& e) {
        std::string message = e.what();
        // The view's name in the message ties the failure to the view and not to a balance write.
        EXPECT_NE(message.find("VIEW_W1"), std::string::npos) << message;
    }
    EXPECT_EQ(nowQty("P1", "W1"), "999");
}

// A view this program made from the same text is kept, so a reader holding it open does
// not stop the pass; one changed since, or to be made from another text, is made again.
TEST_F(OnHandPassTest, ItsOwnUnchangedViewIsKeptAndAnyOtherMadeAgain) {
    // The server gives a newly created view a new relation id, so an equal id means the view was
    // kept and a different one that it was dropped and created.
    auto viewId = [&] {
        return fixture->value("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VIEW_W1'");
    };
    auto source = [&] {
        return fixture->value("SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VIEW_W1'");
    };
    pass("W1");
    const std::string made = viewId();
    const std::string text = source();

    // Puts back a wrong balance, so that the 10 expected below can only come from the second pass.
    fixture->exec("UPDATE STORE_QTY SET NOW_QTY = 999");
    {
        // The block ends the reader before the steps below, which have to replace the view and
        // could not while it is in use.
        ViewReader reader(fixture->databaseName(), "VIEW_W1");
        pass("W1");
    }
    EXPECT_EQ(viewId(), made);
    EXPECT_EQ(nowQty("P1", "W1"), "10");

    // Altered by someone else (the comment stays with the view): made again.
    fixture->exec("ALTER VIEW VIEW_W1 (PROD_ID, STOCK_ID, QTY, FLAG) AS "
                  "SELECT PROD_ID, STOCK_ID, NOW_QTY * 2, '' FROM STORE_QTY");
    fixture->exec("UPDATE STORE_QTY SET NOW_QTY = 999");
    pass("W1");
    // The source is compared with the first one, which shows that the altered definition, with its
    // doubled quantity, is gone.
    EXPECT_EQ(source(), text);
    EXPECT_EQ(nowQty("P1", "W1"), "10");

    // Another definition (returns counted in the split warehouses): made again.
    const std::string before = viewId();
    // The flag changes the text the view is made from, so the existing view no longer fits
    // although nobody touched it.
    context.splitReturns = true;
    pass("W1");
    EXPECT_NE(viewId(), before);
    EXPECT_NE(source(), text);
}

// Without a log that wants every product, a pass reads only the totals that can change a
// balance: it writes what a pass reading them all would, and leaves that pass nothing.
TEST_F(OnHandPassTest, ReadingOnlyChangingTotalsWritesTheSame) {
    struct Case {
        const char* product;
        const char* opening;
        const char* stored; // NOW_QTY; null when empty
        const char* received;
        const char* expected;
    };
    // SUMMED and OFF have the same total, 0.1 + 0.2, which rounds to 0.3: the first already agrees
    // with its stored value, the second must be corrected from 0.301. NULL has a total of 0 but
    // still needs a write, since an empty balance is not yet 0.
    const std::vector<Case> cases = {
        {"SUMMED", "0.1", "0.3", "0.2", "0.3"},    // 0.1 + 0.2 is not 0.3 in a double
        {"OFF", "0.1", "0.301", "0.2", "0.3"},     // a thousandth off
        {"TINY", "0", "0.001", "0", "0"},
        {"NULL", "0", nullptr, "0", "0"},
        {"SAME", "2", "7", "5", "7"},
        {"NEGATIVE", "-1.5", "-1.5", "0", "-1.5"},
    };
    for (const Case& c : cases) {
        fixture->connection().execute("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY) VALUES (?, 'Y')", {c.product});
        fixture->connection().execute("INSERT INTO STORE_QTY VALUES (?, 'W1', ?, ?, 0)",
                                      {c.product, c.opening, c.stored ? db::Value(c.stored) : db::Value()});
        fixture->connection().execute("INSERT INTO INSTORAGE_SUB VALUES (?, 'W1', ?, 0, '2024/02/01')",
                                      {c.product, c.received});
    }
    // Tells the pass that the log does not need every product, which lets it skip totals that
    // already agree.
    window.everyProduct = false;
    pass("W1");
    for (const Case& c : cases) EXPECT_EQ(nowQty(c.product, "W1"), c.expected) << c.product;
    EXPECT_EQ(nowQty("P1", "W1"), "10");

    window.everyProduct = true;
    // The counter runs on across passes, so only its growth during the second pass counts.
    const size_t before = writer.changed();
    pass("W1");
    EXPECT_EQ(writer.changed(), before) << "a pass reading every total found more to write";
}

TEST_F(OnHandPassTest, FailedWriteStopsTheWriteStage) {
    // The limit lets the 999 rows stand but refuses the 5000 that P2's opening quantity would
    // give.
    fixture->execScript(R"(
        INSERT INTO STORE_QTY VALUES ('P0', 'W1', 1, 999, 0);
        INSERT INTO STORE_QTY VALUES ('P2', 'W1', 5000, 999, 0);
        INSERT INTO STORE_QTY VALUES ('P3', 'W1', 3, 999, 0);
        ALTER TABLE STORE_QTY ADD CONSTRAINT NOW_QTY_LIMIT CHECK (NOW_QTY < 1000);
    )");
    // The error leaves the pass at once, but the rows written before it keep their new values.
    EXPECT_THROW(pass("W1"), db::DbError);
    // Rows come in the server's grouping order: P0, P1 written, P2 refused, P3 not reached.
    EXPECT_EQ(nowQty("P0", "W1"), "1");
    EXPECT_EQ(nowQty("P1", "W1"), "10");
    EXPECT_EQ(nowQty("P2", "W1"), "999");
    EXPECT_EQ(nowQty("P3", "W1"), "999");
}
