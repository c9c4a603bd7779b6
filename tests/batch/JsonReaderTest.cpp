/*
 * Puts texts through json::parse and checks both outcomes. The malformed ones come from a table
 * and have to raise SyntaxError with an expected fragment in its message. The well-formed one is
 * also read by Qt, whose strings serve as the reference, while its numbers are compared as written
 * text.
 */
#include "batch/report/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace json = vornel::batch::json;
using ::testing::HasSubstr;

namespace {

struct RefusedCase {
    const char* name;
    std::string text;
    std::string message; // part of what(), with where
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class JsonReaderRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Whatever is not wholly JSON is refused, saying where; never read as a partial value.
// (Qt's reader lets several of these pass, so it is no judge here.)
TEST_P(JsonReaderRefuses, SayingWhereAndWhy) {
    const RefusedCase& c = GetParam();
    try {
        json::parse(c.text);
        // A parse that returns is the failure here; without this line an accepted text would pass
        // unnoticed.
        ADD_FAILURE() << "read: " << c.text;
    } catch (const json::SyntaxError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderRefuses,
    ::testing::Values(RefusedCase{"Empty", "", "line 1, column 1: no value"},
                      RefusedCase{"Truncated", "{\n  \"a\": [1,\n", "line 3, column 1: the text ends"},
                      RefusedCase{"TrailingComma", "{\"a\": 1,}", "column 9: expected a member name"},
                      RefusedCase{"MissingComma", "[1 2]", "expected ',' or ']'"},
                      RefusedCase{"DuplicateMember", "{\"a\": 1, \"a\": 2}", "column 10: member \"a\" given twice"},
                      RefusedCase{"TextAfterTheValue", "{} {}", "more text after the value"},
                      RefusedCase{"LeadingZero", "[01]", "expected ',' or ']'"},
                      RefusedCase{"BareDecimalPoint", "[1.]", "a digit must follow the decimal point"},
                      RefusedCase{"NotANumber", "[NaN]", "unexpected character"},
                      RefusedCase{"SingleQuotes", "{'a': 1}", "expected a member name in quotes"},
                      RefusedCase{"ControlCharacterInString", "[\"a\tb\"]", "a control character"},
                      RefusedCase{"UnknownEscape", "[\"\\x41\"]", "unknown escape"},
                      RefusedCase{"LoneSurrogate", "[\"\\ud83d x\"]", "a high surrogate without its low one"},
                      RefusedCase{"Latin1NotUtf8", "[\"caf\xE9\"]", "not UTF-8"},
                      RefusedCase{"OverlongUtf8", "[\"\xC0\xAF\"]", "not UTF-8"},
                      RefusedCase{"TooDeep", std::string(100, '[') + std::string(100, ']'), "nested deeper than 64"}),
    [](const auto& info) { return std::string(info.param.name); });

// Strings come out as the same UTF-8 Qt reads; numbers keep the text they were written as.
TEST(JsonReader, ReadsStringsAsQtDoesAndKeepsNumbersAsWritten) {
    const std::string text = R"({"s": ["plain", "\"\\\/\b\f\n\r\t", "\u00e9\u5009", "倉二", "\ud83d\ude00"],
        "n": [0, -1.50, 2e-3, 12345678901234567890], "t": true, "f": false, "z": null, "o": {}})";
    const json::Value value = json::parse(text);
    const QJsonObject qt = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    const QJsonArray strings = qt.value("s").toArray();
    // Stops the test on a mismatch, because the loop below uses the same index for both arrays.
    ASSERT_EQ(value.find("s")->items().size(), static_cast<size_t>(strings.size()));
    for (qsizetype i = 0; i < strings.size(); ++i)
        EXPECT_EQ(value.find("s")->items()[size_t(i)].text(), strings[i].toString().toStdString());

    std::vector<std::string> numbers;
    for (const json::Value& n : value.find("n")->items()) numbers.push_back(n.text());
    // Comparing text shows what a conversion would lose: the last zero of -1.50, and
    // 12345678901234567890, which is above the signed 64-bit maximum.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "-1.50", "2e-3", "12345678901234567890"}));
    EXPECT_TRUE(value.find("t")->boolean());
    EXPECT_EQ(value.find("f")->kind(), json::Value::Kind::Boolean);
    EXPECT_FALSE(value.find("f")->boolean());
    EXPECT_TRUE(value.find("z")->isNull());
    EXPECT_TRUE(value.find("o")->isObject());
    // An absent member is a null pointer, unlike "z" above, which is found and holds a JSON null.
    EXPECT_EQ(value.find("missing"), nullptr);
}

} // namespace
