/*
 * Runs vornel-batch with --explain on a small database and checks its exit status and its JSON,
 * text and HTML output. The widest test compares the JSON with two other readings of the same
 * database, the stored quantities and the drift check's recomputed ones, matched by a common
 * "product,table,warehouse,column" key. The others compare with figures and sentences written out
 * by hand. Each test fills the database before its first run, and figures read once stay valid
 * over many runs because explaining writes nothing, which the last test checks.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"

#include "db/TextCodec.h"
#include "recount/check/DriftCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result. Text that does not parse
// gives an empty object, so the caller's own checks then fail as well, after the parser's message
// and the whole text have been reported.
QJsonObject parsed(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return document.object();
}

// A quantity of the JSON as the fixture's helpers write it: empty for null.
std::string text(const QJsonValue& v) { return v.isNull() ? "" : v.toString().toStdString(); }

// Must build the same form as the keys of quantities(), since the tests look cells up with at(),
// which throws on a missing key. The product master leaves the warehouse empty: T100's on-hand
// total is "T100,PRODUCT,,NOW_QTY".
std::string key(const std::string& product, const char* table, const std::string& warehouse, const char* column) {
    return product + "," + table + "," + warehouse + "," + column;
}

// Every value as a correction of `product` (or of every product) leaves it: the stored
// values, with the check's recomputed value where it lists a difference.
std::map<std::string, std::string> afterCorrection(TestDatabase& database, const std::optional<std::string>& product) {
    // The check lists differences alone, so the stored values are the starting point: a cell it
    // does not mention counts as already right.
    std::map<std::string, std::string> values = quantities(database);
    const recount::DriftReport report =
        recount::checkDrift(database.connection(), product ? recount::RunScope::oneProduct(db::big5FromUtf8(*product))
                                                           : recount::RunScope::allProducts());
    // A drift without a stock id belongs to the product master, one with a stock id to a balance
    // row. A recomputed null becomes an empty string, as in quantities().
    for (const recount::Drift& d : report.drifts)
        values[key(db::utf8FromBig5(d.product), d.stockId ? "STORE_QTY" : "PRODUCT",
                   d.stockId ? db::utf8FromBig5(*d.stockId) : "", d.column.c_str())] = d.recomputed.value_or("");
    return values;
}

class ExplainTest : public ::testing::Test {
protected:
    BatchResult explain(std::vector<std::string> arguments) {
        // Put in front so that the product id, the first argument the tests pass, directly follows
        // --explain.
        arguments.insert(arguments.begin(), "--explain");
        arguments.insert(arguments.end(), {"--connections", database.definitionFile().string()});
        return runBatch(arguments);
    }

    TestDatabase database{"explain"};
};

// A rule written twice that went out of step shows here: every balance row and total of
// every product, recomputed and stored, against the drift check of the same database.
TEST_F(ExplainTest, AgreesWithTheCheckOnEveryValue) {
    fillDriftedStock(database);
    const std::map<std::string, std::string> stored = quantities(database);
    // Kept apart from the single-product result below because the two corrections can write
    // different totals for the same product: their roll-ups do not add up the same balance rows.
    const std::map<std::string, std::string> full = afterCorrection(database, std::nullopt);
    // Collects the cells checked against the explanation. The loop at the end holds it against the
    // stored cells, so a product added to the store but not to this list fails the test instead of
    // going unnoticed.
    std::set<std::string> compared;
    for (const std::string product : {"T100", "T200", "T300", "C300", "K400", "S900", "CUP", "茶包"}) {
        SCOPED_TRACE(product);
        const std::map<std::string, std::string> one = afterCorrection(database, product);
        const BatchResult result = explain({product, "--format", "json"});
        ASSERT_EQ(result.status, 0) << result.err;
        const QJsonObject e = parsed(result.out);

        for (const auto& item : e["warehouses"].toArray()) {
            const QJsonObject w = item.toObject();
            const std::string warehouse = w["warehouse"].toString().toStdString();
            // A warehouse can be explained without a balance row of the product. It then has no
            // cell in the maps, and at() would throw.
            if (w["balance_rows"].toInt() == 0) continue;
            for (const auto& [column, part] : {std::pair("NOW_QTY", "on_hand"), std::pair("LEND_QTY", "lent")}) {
                const std::string cell = key(product, "STORE_QTY", warehouse, column);
                const QJsonObject figures = w[part].toObject();
                EXPECT_EQ(text(figures["stored"]), stored.at(cell)) << cell;
                EXPECT_EQ(text(figures["recomputed"]), one.at(cell)) << cell;
            }
        }
        // The rows are listed a second time on their own, with the value a correction leaves in
        // each. These entries, not the warehouse sections above, are what marks a balance cell as
        // compared.
        for (const auto& item : e["balance_rows"].toArray()) {
            const QJsonObject row = item.toObject();
            const std::string warehouse = row["warehouse"].toString().toStdString();
            for (const auto& [column, field] : {std::pair("NOW_QTY", "now_qty"), std::pair("LEND_QTY", "lend_qty")}) {
                const std::string cell = key(product, "STORE_QTY", warehouse, column);
                EXPECT_EQ(text(row[field]), one.at(cell)) << cell;
                compared.insert(cell);
            }
        }
        const QJsonObject totals = e["product_totals"].toObject();
        for (const char* column : {"NOW_QTY", "BEFORE_QTY", "LEND_QTY"}) {
            const std::string cell = key(product, "PRODUCT", "", column);
            const QJsonObject total = totals[column].toObject();
            EXPECT_EQ(text(total["stored"]), stored.at(cell)) << cell;
            EXPECT_EQ(text(total["recomputed"]), one.at(cell)) << cell;
            // One explanation carries both outcomes: "recomputed" is the total after correcting
            // this product alone, "full_correction" the total after correcting every product.
            EXPECT_EQ(text(total["full_correction"]), full.at(cell)) << cell;
            compared.insert(cell);
        }
        const QJsonObject cost = totals["STD_COST"].toObject();
        const std::string cell = key(product, "PRODUCT", "", "STD_COST");
        // A cost is recomputed just for products costed from their bill. For the rest the check
        // must list no cost difference either, so both sides agree that the stored cost stays.
        if (cost["recomputed_from_bill"].toBool()) {
            EXPECT_EQ(text(cost["recomputed"]), one.at(cell));
            compared.insert(cell);
        } else {
            EXPECT_EQ(one.at(cell), stored.at(cell)) << "the check recomputes " << cell;
        }
    }
    // Every value a correction may write was compared, the drifted ones included.
    for (const auto& [cell, value] : stored) EXPECT_TRUE(compared.count(cell) || cell.ends_with(",STD_COST")) << cell;
    EXPECT_TRUE(compared.count("C300,PRODUCT,,STD_COST"));
    EXPECT_NE(full.at("T100,PRODUCT,,NOW_QTY"), stored.at("T100,PRODUCT,,NOW_QTY"));
}

// One source's figures, worked out by hand: lines that count, lines that do not (no
// date, another product, another warehouse), a line whose quantity gives null.
TEST_F(ExplainTest, SourceLinesCountSumAndLatestDate) {
    database.execScript(R"(
        INSERT INTO STOCK_ITEM VALUES ('W1', '總倉');
        INSERT INTO STOCK_ITEM VALUES ('W2', NULL);
        INSERT INTO STOCK_ITEM VALUES ('W3/OLD', NULL);
        INSERT INTO PRODUCT VALUES ('P1', 'Pen', 'Y', 'N', 0, 7, 10, 0);
        INSERT INTO PRODUCT VALUES ('P2', 'Ink', 'Y', 'N', 0, 0, 0, 0);
        INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 7, 0);
        INSERT INTO SAL_SUB VALUES ('P1', 'W1', 4, 1, '2024/01/02');
        INSERT INTO SAL_SUB VALUES ('P1', 'W1', 2, NULL, '2024/03/05');
        INSERT INTO SAL_SUB VALUES ('P1', 'W1', 9, 1, NULL);
        INSERT INTO SAL_SUB VALUES ('P1', 'W2', 1, 0, '2024/05/01');
        INSERT INTO SAL_SUB VALUES ('P2', 'W1', 8, 0, '2024/06/01');
        INSERT INTO MOVE_SUB VALUES ('P1', 'W1', 'W2', 3, '2024/02/01');
    )");
    const BatchResult result = explain({"P1", "--warehouse", "W1", "--format", "json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const QJsonArray warehouses = parsed(result.out)["warehouses"].toArray();
    ASSERT_EQ(warehouses.size(), 1);
    const QJsonObject onHand = warehouses[0].toObject()["on_hand"].toObject();
    std::map<std::string, std::string> figures; // by flag and warehouse column
    for (const auto& item : onHand["sources"].toArray()) {
        const QJsonObject s = item.toObject();
        // Sources without lines are dropped, so the comparison below also proves that no source
        // beyond the three expected found a line.
        if (s["lines"].toInt() == 0) continue;
        figures[s["flag"].toString().toStdString() + " " + s["warehouse_column"].toString().toStdString()] =
            std::to_string(s["lines"].toInt()) + " " + text(s["quantity"]) + " " + text(s["latest_date"]);
    }
    // Two sales lines count: the first gives -(4 + 1) = -5; the second has a null quantity, so it
    // adds nothing to the sum but still counts as a line and supplies the latest date. The undated
    // line, the one in W2 and the one of P2 are left out. The opening balance has no date, hence
    // the trailing blank after "1 10".
    EXPECT_EQ(figures, (std::map<std::string, std::string>{{"期初 STOCK_ID", "1 10 "},
                                                           {"銷售 STOCK_ID", "2 -5 2024/03/05"},
                                                           {"調撥出 S_STOCKID", "1 -3 2024/02/01"}}));
    // 10 - 5 - 3 = 2. The difference is recomputed minus stored, 2 - 7 = -5.
    EXPECT_EQ(text(onHand["total"]), "2");
    EXPECT_EQ(text(onHand["stored"]), "7");
    EXPECT_EQ(text(onHand["difference"]), "-5");

    // The other recounted warehouse alone; a warehouse that is not listed and a product
    // that does not exist are refused.
    const BatchResult other = explain({"P1", "--warehouse", "W2"});
    // W2 has a sale and an incoming move but no balance row, which is a valid request: status 0,
    // with a sentence saying that nothing is written.
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_THAT(other.out, HasSubstr("\nWarehouse W2\n"));
    EXPECT_THAT(other.out, Not(HasSubstr("\nWarehouse W1")));
    EXPECT_THAT(other.out, HasSubstr("The product has no balance row here: nothing is written."));
    struct Refusal {
        std::vector<std::string> arguments;
        const char* message;
    };
    for (const Refusal& r : {Refusal{{"P1", "--warehouse", "W9"}, "no warehouse of STOCK_ITEM has the id \"W9\""},
                             Refusal{{"P9"}, "no product has the id \"P9\""}}) {
        const BatchResult refused = explain(r.arguments);
        // A refusal puts its message on the error stream and leaves standard output empty, so a
        // caller never receives half an explanation.
        EXPECT_EQ(refused.status, 2) << refused.out;
        EXPECT_THAT(refused.err, HasSubstr(r.message));
        EXPECT_EQ(refused.out, "");
    }
}

// A warehouse that is not recounted is explained as what a correction leaves there: the
// stored value, unchanged, or zeroed for a product that keeps no stock (C300 in B/01); no
// sources are read for it.
TEST_F(ExplainTest, ClosedWarehouseSaysWhatTheCorrectionLeavesThere) {
    fillDriftedStock(database);
    struct Case {
        const char* product;
        const char* outcome;
        std::vector<std::string> said;
    };
    for (const Case& c :
         {Case{"T100", "unchanged",
               {"\nWarehouse B/01 寄賣倉 (not recounted: its id contains \"/\")\n  On hand (STORE_QTY.NOW_QTY)\n"
                "    No pass sums this warehouse: a correction leaves NOW_QTY as it is.\n"
                "    Stored 5, a correction leaves it unchanged.\n"}},
          Case{"C300", "zeroed_no_stock",
               {"    No pass sums this warehouse, but the product keeps no stock (STOCK_QTY 'N'): a correction zeroes "
                "NOW_QTY in every warehouse, this one included.\n    Stored 2, a correction writes 0, difference -2 "
                "(differs).\n"}}}) {
        SCOPED_TRACE(c.product);
        const BatchResult text = explain({c.product, "--warehouse", "B/01"});
        ASSERT_EQ(text.status, 0) << text.err;
        for (const std::string& said : c.said) EXPECT_THAT(text.out, HasSubstr(said));
        EXPECT_THAT(text.out, Not(HasSubstr("FLAG")));
        const BatchResult json = explain({c.product, "--warehouse", "B/01", "--format", "json"});
        const QJsonArray warehouses = parsed(json.out)["warehouses"].toArray();
        ASSERT_EQ(warehouses.size(), 1);
        const QJsonObject onHand = warehouses[0].toObject()["on_hand"].toObject();
        // "recounted" tells whether the warehouse is summed from its sources, not whether a
        // correction writes there: it is false for C300 too, although its stored 2 becomes 0.
        // "outcome" tells the two cases apart.
        EXPECT_FALSE(warehouses[0].toObject()["recounted"].toBool());
        EXPECT_EQ(onHand["sources"].toArray().size(), 0);
        EXPECT_EQ(onHand["outcome"].toString().toStdString(), c.outcome);
        const BatchResult page = explain({c.product, "--warehouse", "B/01", "--format", "html"});
        EXPECT_THAT(page.out, HasSubstr("not recounted"));
    }
}

TEST_F(ExplainTest, WritesNothingAndGivesTheSameBytesTwice) {
    fillDriftedStock(database);
    // Taken after the filling and before the first run; the comparison at the end therefore covers
    // the JSON, HTML and text runs together.
    const DatabaseContents before = contents(database);
    const BatchResult json = explain({"T100", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Compares whole outputs, so anything that varies between runs, such as a clock time or an
    // unstable row order, would fail here.
    EXPECT_EQ(explain({"T100", "--format", "json"}).out, json.out);
    const QJsonObject e = parsed(json.out);
    EXPECT_EQ(e["schema_version"].toInt(), 1);
    EXPECT_EQ(e["command"].toString(), "explain");
    // A01 to A03, the closed B/01, and Z9, which the list does not name but holds a row of T100.
    std::vector<std::string> shown;
    for (const auto& w : e["warehouses"].toArray())
        shown.push_back(w.toObject()["warehouse"].toString().toStdString() +
                        (w.toObject()["recounted"].toBool() ? "" : " not recounted") +
                        (w.toObject()["listed"].toBool() ? "" : ", not listed"));
    // A vector comparison, so the order of the warehouses is checked along with their flags.
    EXPECT_EQ(shown, (std::vector<std::string>{"A01", "A02", "A03", "B/01 not recounted", "Z9 not recounted, not listed"}));

    const BatchResult page = explain({"茶包", "--format", "html"});
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_THAT(page.out, HasSubstr("<h2><span lang=\"zh-Hant\">倉庫</span>"));
    EXPECT_THAT(page.out, HasSubstr("</html>\n"));
    ASSERT_EQ(explain({"C300"}).status, 0);
    EXPECT_EQ(contents(database), before);
}

} // namespace
