#include "recount/journal/Csv.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vornel::recount;

namespace {

struct CsvCase {
    const char* name;
    std::vector<std::string> fields;
    std::string record; // as written, without a line end
};

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class CsvTest : public ::testing::TestWithParam<CsvCase> {};

// What is written is what the drift CSV and the journal have always held, and it reads
// back as the same fields with either line end, also from a stream where a quoted line
// break splits the record over lines.
TEST_P(CsvTest, WritesTheKnownBytesAndReadsThemBack) {
    const CsvCase& c = GetParam();
    EXPECT_EQ(csv::record(c.fields), c.record);
    for (csv::LineEnd end : {csv::LineEnd::Lf, csv::LineEnd::CrLf}) {
        const std::string line = csv::line(c.fields, end);
        EXPECT_EQ(line, c.record + (end == csv::LineEnd::CrLf ? "\r\n" : "\n"));

        std::istringstream in(line + "next\n");
        std::string text;
        ASSERT_TRUE(std::getline(in, text));
        bool cutOff = false;
        csv::readRestOfRecord(in, text, cutOff);
        EXPECT_FALSE(cutOff);
        EXPECT_EQ(csv::split(text), c.fields) << text;
        std::string after;
        EXPECT_TRUE(std::getline(in, after));
        EXPECT_EQ(after, "next");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CsvTest,
    ::testing::Values(
        CsvCase{"Plain", {"STORE_QTY", "P1", "", "1.500"}, "STORE_QTY,P1,,1.500"},
        CsvCase{"Comma", {"A,B", "x"}, "\"A,B\",x"},
        CsvCase{"Quotes", {"say \"hi\"", "\""}, "\"say \"\"hi\"\"\",\"\"\"\""},
        CsvCase{"LineBreaks", {"one\ntwo", "three\r\nfour", "cr\r"}, "\"one\ntwo\",\"three\r\nfour\",\"cr\r\""},
        // 0xA5 0x5C and 0x81 0x40: second bytes that are ASCII elsewhere, none a separator.
        CsvCase{"Big5Bytes", {"\xA5\x5C\xAF\x75", "P\x81\x40X", "\xA5\x5C,"}, "\xA5\x5C\xAF\x75,P\x81\x40X,\"\xA5\x5C,\""},
        CsvCase{"OneEmptyField", {""}, ""}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

TEST(CsvSplitTest, AQuoteLeftOpenIsNoRecord) {
    EXPECT_FALSE(csv::split("a,\"b").has_value());
    std::istringstream in("a,\"b\nc");
    std::string text;
    std::getline(in, text);
    bool cutOff = false;
    EXPECT_EQ(csv::readRestOfRecord(in, text, cutOff), 1u);
    EXPECT_TRUE(cutOff);
    EXPECT_FALSE(csv::split(text).has_value());
}

} // namespace
