#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/batch/DriftedStockRuns.h"

#include "recount/journal/Csv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

QJsonObject parsed(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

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
    EXPECT_EQ(batch({"--check", "--format", "json"}).out, json.out);

    const BatchResult csv = batch({"--check", "--format", "csv"});
    std::vector<std::string> csvRows = lines(csv.out);
    ASSERT_FALSE(csvRows.empty());
    csvRows.erase(csvRows.begin());

    const QJsonObject report = parsed(json.out);
    EXPECT_EQ(report.value("schema_version").toInt(), 1);
    EXPECT_EQ(report.value("command").toString(), "check");
    const QJsonArray differences = report.value("differences").toArray();
    EXPECT_EQ(report.value("values_differing").toInt(), differences.size());
    std::vector<std::string> jsonRows;
    for (const auto& item : differences) {
        const QJsonObject d = item.toObject();
        // Quantities are text, never a float.
        EXPECT_TRUE(d.value("stored").isString() || d.value("stored").isNull());
        jsonRows.push_back(recount::csv::record({field(d, "product"), field(d, "table"), field(d, "warehouse"),
                                                 field(d, "column"), field(d, "stored"),
                                                 field(d, "recomputed"), field(d, "difference")}));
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
    EXPECT_GT(values, 0);
    EXPECT_THAT(run.err, HasSubstr("summary: " + std::to_string(values) + " values changed (PRODUCT " +
                                   std::to_string(changes.value("values_by_table")["PRODUCT"].toInt()) +
                                   ", STORE_QTY " +
                                   std::to_string(changes.value("values_by_table")["STORE_QTY"].toInt()) + ")"));
    int byWarehouse = 0;
    for (const auto& w : changes.value("values_by_warehouse").toArray()) byWarehouse += w.toObject()["values"].toInt();
    EXPECT_EQ(byWarehouse, values);
    EXPECT_THAT(run.err, HasSubstr(", " + std::to_string(changes.value("scrap_lines_deleted").toInt()) +
                                   " scrap line"));
    EXPECT_THAT(run.err, HasSubstr(std::to_string(result.value("warehouses_recounted").toInt()) +
                                   " warehouses recounted"));
    EXPECT_THAT(run.err, HasSubstr(", journal: " + result.value("journal").toString().toStdString() + "\n"));

    // The run's journal, listed.
    const BatchResult listed = batch({"--journals", "--format", "json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const QJsonObject list = parsed(listed.out);
    EXPECT_EQ(list.value("schema_version").toInt(), 1);
    const QJsonArray journalsListed = list.value("journals").toArray();
    ASSERT_EQ(journalsListed.size(), 1) << listed.out;
    const QJsonObject journal = journalsListed[0].toObject();
    EXPECT_EQ(journal.value("file"), result.value("journal"));
    // One count of values changed, scrap lines apart, as the summary line gives them.
    EXPECT_EQ(journal.value("values_changed").toInt(), values);
    EXPECT_EQ(journal.value("scrap_lines_deleted"), changes.value("scrap_lines_deleted"));
    EXPECT_EQ(journal.value("rows").toInt(), values + changes.value("scrap_lines_deleted").toInt());
    EXPECT_TRUE(journal.value("completed").toBool());

    const BatchResult undo = batch({"--undo", result.value("journal").toString().toStdString(), "--check",
                                    "--format", "json"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    const QJsonObject undone = parsed(undo.out);
    EXPECT_EQ(undone.value("schema_version").toInt(), 1);
    EXPECT_EQ(undone.value("restored").toInt(), values);
    EXPECT_EQ(undone.value("scrap_lines_restored"), changes.value("scrap_lines_deleted"));
    EXPECT_EQ(undone.value("values").toArray().size(), journal.value("rows").toInt());
}

} // namespace
