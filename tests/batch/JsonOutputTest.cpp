/*
 * These tests run the batch program and compare its JSON, CSV and terminal output with each other
 * and with the exit status. Each test goes through a fixture's batch method, takes the captured
 * output, and reads JSON through the two helpers below. JsonOutputTest works on the drifted stock
 * its base fixture supplies, following a correction from its result through the journal list to an
 * undo. ProductNames fills its own database by calling fill first, because the expected rows come
 * from what fill inserts. Exit status 3 is expected from a check that finds differences, and 0
 * from a correction, a journal list, an undo or an explanation.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/batch/DriftedStockRuns.h"

#include "db/Value.h"
#include "recount/journal/Csv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Both checks are non-fatal: after a failure the caller still gets an object, empty if the text
// was not a JSON object, and its own expectations then fail on the absent keys.
QJsonObject parsed(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// Null, an absent key and a value that is not a string all come back as "", which matches an empty
// CSV field. A test that must tell these apart asks isNull, isString or contains on the object
// itself.
std::string field(const QJsonObject& o, const char* name) {
    return o.value(name).isNull() ? "" : o.value(name).toString().toStdString();
}

class JsonOutputTest : public DriftedStockRuns {
protected:
    JsonOutputTest() : DriftedStockRuns("json_output") {}
};

TEST_F(JsonOutputTest, CheckGivesTheCsvRowsAsFieldsAndTheSameBytesTwice) {
    const BatchResult json = batch({"--check", "--format", "json"});
    ASSERT_EQ(json.status, 3) << json.err;
    EXPECT_THAT(json.err, HasSubstr("summary: "));
    // A second identical run must give identical bytes, so nothing that varies between runs, such
    // as a time or an unstable row order, may enter the report.
    EXPECT_EQ(batch({"--check", "--format", "json"}).out, json.out);

    const BatchResult csv = batch({"--check", "--format", "csv"});
    std::vector<std::string> csvRows = lines(csv.out);
    ASSERT_FALSE(csvRows.empty());
    // Only the data rows are compared, so the header goes. The assertion above must come first,
    // since erasing begin() of an empty vector is undefined.
    csvRows.erase(csvRows.begin());

    const QJsonObject report = parsed(json.out);
    EXPECT_EQ(report.value("schema_version").toInt(), 1);
    EXPECT_EQ(report.value("command").toString(), "check");
    // The expected version is asked of the server itself, so the test isn't tied to one Firebird
    // release.
    EXPECT_EQ(report.value("server").toObject().value("version").toString().toStdString(),
              database.value("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    const QJsonArray differences = report.value("differences").toArray();
    EXPECT_EQ(report.value("values_differing").toInt(), differences.size());
    std::vector<std::string> jsonRows;
    for (const auto& item : differences) {
        const QJsonObject d = item.toObject();
        // Quantities are text, never a float.
        EXPECT_TRUE(d.value("stored").isString() || d.value("stored").isNull());
        // The fields are joined in the CSV's column order, so the single vector comparison after
        // the loop covers the values, the number of rows and their order. A null becomes an empty
        // field on the way.
        jsonRows.push_back(recount::csv::record({field(d, "product"), field(d, "table"), field(d, "warehouse"),
                                                 field(d, "column"), field(d, "stored"),
                                                 field(d, "recomputed"), field(d, "difference"),
                                                 field(d, "product_name")}));
    }
    EXPECT_EQ(jsonRows, csvRows);
}

TEST_F(JsonOutputTest, ExcelCsvIsTheCsvWithAByteOrderMark) {
    const BatchResult csv = batch({"--check", "--format", "csv"});
    const BatchResult excel = batch({"--check", "--format", "csv-excel"});
    ASSERT_EQ(excel.status, 3) << excel.err;
    EXPECT_EQ(excel.out, "\xEF\xBB\xBF" + csv.out);
    // Every line ends CRLF, and there are lines.
    EXPECT_GT(excel.out.find("\r\n"), 0u);
    // Looks at the byte before each line feed, including one that might stand inside a quoted
    // field.
    for (size_t at = excel.out.find('\n'); at != std::string::npos; at = excel.out.find('\n', at + 1))
        EXPECT_EQ(excel.out[at - 1], '\r');
}

TEST_F(JsonOutputTest, CorrectionResultSaysWhatTheSummaryLineSays) {
    const BatchResult run = batch({"correct", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject result = parsed(run.out);
    EXPECT_EQ(result.value("schema_version").toInt(), 1);
    EXPECT_TRUE(result.value("completed").toBool());
    const QJsonObject changes = result.value("changes").toObject();
    const int values = changes.value("values_changed").toInt();
    // With nothing changed, the sums and counts below could agree as zeros and prove little.
    EXPECT_GT(values, 0);
    EXPECT_THAT(run.err, HasSubstr("summary: " + std::to_string(values) + " values changed (PRODUCT " +
                                   std::to_string(changes.value("values_by_table")["PRODUCT"].toInt()) +
                                   ", STORE_QTY " +
                                   std::to_string(changes.value("values_by_table")["STORE_QTY"].toInt()) + ")"));
    // The warehouse entries must add up to the full total, so a changed PRODUCT value has to be
    // counted in one of them as well as a STORE_QTY value.
    int byWarehouse = 0;
    for (const auto& w : changes.value("values_by_warehouse").toArray()) byWarehouse += w.toObject()["values"].toInt();
    EXPECT_EQ(byWarehouse, values);
    // The leading comma and space keep a count of 2 from matching inside 12, and stopping at
    // "line" accepts both singular and plural.
    EXPECT_THAT(run.err, HasSubstr(", " + std::to_string(changes.value("scrap_lines_deleted").toInt()) +
                                   " scrap line"));
    EXPECT_THAT(run.err, HasSubstr(std::to_string(result.value("warehouses_recounted").toInt()) +
                                   " warehouses recounted"));
    // The closing newline requires the journal path to end its line, so a longer path that merely
    // begins the same way doesn't match.
    EXPECT_THAT(run.err, HasSubstr(", journal: " + result.value("journal").toString().toStdString() + "\n"));
    // The server the run reached, in the result, the summary and the journal's header.
    const std::string engine = database.value("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
    const QJsonObject server = result.value("server").toObject();
    EXPECT_EQ(server.value("version").toString().toStdString(), engine);
    EXPECT_THAT(server.value("text").toString().toStdString(), HasSubstr("V" + engine));
    EXPECT_THAT(run.err, HasSubstr(" s, Firebird " + engine + ", journal: "));
    EXPECT_THAT(readFile(result.value("journal").toString().toStdString()),
                HasSubstr("\n# server: Firebird " + engine + " ("));

    // The run's journal, listed.
    const BatchResult listed = batch({"--journals", "--format", "json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const QJsonObject list = parsed(listed.out);
    EXPECT_EQ(list.value("schema_version").toInt(), 1);
    const QJsonArray journalsListed = list.value("journals").toArray();
    // Fatal, because the next line takes element 0. Exactly one entry also means that it is the
    // journal of the correction above.
    ASSERT_EQ(journalsListed.size(), 1) << listed.out;
    const QJsonObject journal = journalsListed[0].toObject();
    EXPECT_EQ(journal.value("file"), result.value("journal"));
    // One count of values changed, scrap lines apart, as the summary line gives them.
    EXPECT_EQ(journal.value("values_changed").toInt(), values);
    EXPECT_EQ(journal.value("scrap_lines_deleted"), changes.value("scrap_lines_deleted"));
    // The journal holds one row for each changed value and one for each deleted scrap line: 5
    // values and 2 scrap lines would give 7 rows.
    EXPECT_EQ(journal.value("rows").toInt(), values + changes.value("scrap_lines_deleted").toInt());
    EXPECT_TRUE(journal.value("completed").toBool());

    // The path comes from the correction's own result, so that field must be usable as an argument
    // as it stands. The undo reports values and scrap lines apart, while its "values" array covers
    // both and so is as long as the journal has rows.
    const BatchResult undo = batch({"--undo", result.value("journal").toString().toStdString(), "--check",
                                    "--format", "json"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    const QJsonObject undone = parsed(undo.out);
    EXPECT_EQ(undone.value("schema_version").toInt(), 1);
    EXPECT_EQ(undone.value("restored").toInt(), values);
    EXPECT_EQ(undone.value("scrap_lines_restored"), changes.value("scrap_lines_deleted"));
    EXPECT_EQ(undone.value("values").toArray().size(), journal.value("rows").toInt());
}

// Products named as real stores name them, each with one drifted value: the name goes
// beside the id in every form of the check and of the explanation, shown escaped on a
// terminal, exact in CSV (kept text from a spreadsheet in csv-excel), with its Big5
// bytes in JSON where they have no Unicode form.
class ProductNames : public ::testing::Test {
protected:
    // One product and what each output form must show for its name. The CSV forms include any
    // quoting, since they are compared as raw output.
    struct Named {
        std::string id;
        // The bytes bound to the insert, not UTF-8 text; nullopt stores NULL.
        db::Value big5Name;
        std::string json, text, csv, excel; // the name as each form gives it; JSON null as ""
    };
    // N2 differs only in the terminal text, N3 only in csv-excel, where an apostrophe goes in
    // front, and N6 only in the two CSV forms, where quotes are doubled. In N4 the literal is
    // split before "B" because a hex escape would otherwise take B as another digit.
    const std::vector<Named> named{
        {"N1", "Pen", "Pen", "Pen", "Pen", "Pen"},
        {"N2", "Bell\x1b[2J\x07", "Bell\x1b[2J\x07", "Bell\\x1b[2J\\x07", "Bell\x1b[2J\x07", "Bell\x1b[2J\x07"},
        {"N3", "=SUM(A1)", "=SUM(A1)", "=SUM(A1)", "=SUM(A1)", "'=SUM(A1)"},
        {"N4", std::string("A\x81\x40" "B"), "A\uFFFDB", "A\uFFFDB", "A\uFFFDB", "A\uFFFDB"},
        {"N5", std::nullopt, "", "", "", ""},
        {"N6", "a,b \"c\"", "a,b \"c\"", "a,b \"c\"", "\"a,b \"\"c\"\"\"", "\"a,b \"\"c\"\"\""},
    };

    // Each product gets one STORE_QTY row whose NOW_QTY is 1 with nothing to account for it, so a
    // check reports stored 1, recomputed 0, difference -1. The name column is dropped before any
    // product is inserted, and the insert statement is chosen to suit.
    void fill(bool namesKept) {
        database.exec("INSERT INTO STOCK_ITEM VALUES ('W1', NULL)");
        if (!namesKept) database.exec("ALTER TABLE PRODUCT DROP PROD_NAME");
        for (const Named& n : named) {
            if (namesKept)
                database.connection().execute(
                    "INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STOCK_QTY, NOW_QTY) VALUES (?, ?, 'Y', 0)", {n.id, n.big5Name});
            else
                database.connection().execute("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, NOW_QTY) VALUES (?, 'Y', 0)", {n.id});
            database.connection().execute("INSERT INTO STORE_QTY VALUES (?, 'W1', 0, 1, 0)", {n.id});
        }
    }
    BatchResult batch(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--connections", database.definitionFile().string()});
        return runBatch(arguments);
    }

    // Google Test makes a new fixture object for each test, so this is constructed again before
    // each fill.
    TestDatabase database{"product_names"};
};

TEST_F(ProductNames, GoBesideTheIdInEveryForm) {
    fill(true);
    const BatchResult text = batch({"--check"});
    const BatchResult csv = batch({"--check", "--format", "csv"});
    const BatchResult excel = batch({"--check", "--format", "csv-excel"});
    const BatchResult json = batch({"--check", "--format", "json"});
    ASSERT_EQ(json.status, 3) << json.err;
    const std::vector<std::string> table = lines(text.out);
    EXPECT_THAT(table[0], ::testing::StartsWith("PRODUCT  NAME "));
    EXPECT_EQ(lines(csv.out)[0], "product,table,warehouse,column,stored,recomputed,difference,product_name");
    std::map<std::string, QJsonObject> differences; // by product
    // Keyed by product so that the lookups below don't depend on row order.
    for (const auto& item : parsed(json.out)["differences"].toArray())
        differences[item.toObject()["product"].toString().toStdString()] = item.toObject();
    for (const Named& n : named) {
        SCOPED_TRACE(n.id);
        // The space after the id makes it match as a whole first column.
        const auto row = std::find_if(table.begin(), table.end(), [&](const std::string& l) { return l.starts_with(n.id + " "); });
        ASSERT_NE(row, table.end());
        EXPECT_THAT(*row, HasSubstr("  " + n.text + (n.text.empty() ? "" : "  ")));
        // Line ends on both sides pin the whole row. For N6 it ends in -1,"a,b ""c""" and then
        // CRLF.
        EXPECT_THAT(csv.out, HasSubstr("\r\n" + n.id + ",STORE_QTY,W1,NOW_QTY,1,0,-1," + n.csv + "\r\n"));
        EXPECT_THAT(excel.out, HasSubstr("\r\n" + n.id + ",STORE_QTY,W1,NOW_QTY,1,0,-1," + n.excel + "\r\n"));
        // A product missing from the report gives an empty object here, and the checks on its name
        // then fail.
        const QJsonObject& d = differences[n.id];
        EXPECT_EQ(field(d, "product_name"), n.json);
        // Tells a null name from an empty string, which field returns alike.
        EXPECT_EQ(d["product_name"].isNull(), !n.big5Name);
        // The hex is the stored name byte by byte: A is 41, then 81 and 40, and B is 42. The other
        // names must carry no such bytes.
        EXPECT_EQ(field(d, "product_name_bytes"), n.id == "N4" ? "41814042" : "");
    }

    const BatchResult explained = batch({"--explain", "N2"});
    ASSERT_EQ(explained.status, 0) << explained.err;
    EXPECT_THAT(lines(explained.out)[0], ::testing::StartsWith("Product N2 Bell\\x1b[2J\\x07: STOCK_QTY Y"));
    const QJsonObject e = parsed(batch({"--explain", "N4", "--format", "json"}).out);
    EXPECT_EQ(field(e, "product_name"), "A\uFFFDB");
    EXPECT_EQ(field(e, "product_name_bytes"), "41814042");
    const QJsonObject unnamed = parsed(batch({"--explain", "N5", "--format", "json"}).out);
    // A NULL name keeps its key with a null value, unlike a database with no name column, where
    // the key is absent.
    EXPECT_TRUE(unnamed.contains("product_name") && unnamed["product_name"].isNull());
}

// Without a name column, CSV keeps its columns (the last one empty), JSON leaves the name
// out and the table has no column for it.
TEST_F(ProductNames, WithoutANameColumnNoneIsMadeUp) {
    fill(false);
    const BatchResult json = batch({"--check", "--format", "json"});
    ASSERT_EQ(json.status, 3) << json.err;
    for (const auto& item : parsed(json.out)["differences"].toArray())
        EXPECT_FALSE(item.toObject().contains("product_name")) << json.out;
    // The comma after -1 is the empty eighth field, so the row still fits the header.
    EXPECT_THAT(batch({"--check", "--format", "csv"}).out, HasSubstr("\r\nN1,STORE_QTY,W1,NOW_QTY,1,0,-1,\r\n"));
    EXPECT_THAT(lines(batch({"--check"}).out)[0], ::testing::StartsWith("PRODUCT  WAREHOUSE "));
    const BatchResult explained = batch({"--explain", "N1", "--format", "json"});
    ASSERT_EQ(explained.status, 0) << explained.err;
    EXPECT_FALSE(parsed(explained.out).contains("product_name"));
}

} // namespace
