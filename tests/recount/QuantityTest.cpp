#include "recount/numbers/Quantity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

using vornel::recount::Quantity;

namespace {

Quantity q(const char* text) { return Quantity::parse(text).value(); }

} // namespace

// What the server stores when a text is written into a NUMERIC column, as measured on
// Firebird 3: halves away from zero on the first dropped digit.
TEST(Quantity, RoundsAsTheServerConvertsTextIntoANumericColumn) {
    struct Case { const char* text; int scale; const char* stored; };
    for (auto [text, scale, stored] : {
             Case{"1.0625", 3, "1.063"}, Case{"-1.0625", 3, "-1.063"},
             Case{"1.0624999", 3, "1.062"}, Case{"999.9995", 3, "1000"},
             Case{"-999.9995", 3, "-1000"}, Case{"5.55111512312578e-17", 3, "0"},
             Case{"-0.0004", 3, "0"}, Case{"-0.05", 1, "-0.1"}, Case{"12.5", 0, "13"},
             Case{"-12.5", 0, "-13"}, Case{"7", 3, "7"}, Case{"1E+3", 3, "1000"},
             Case{"+2.5e-1", 1, "0.3"}, Case{".5", 0, "1"}, Case{"5.", 3, "5"},
             Case{"0.30000000000000004", 3, "0.3"},
             // Exactly a half here; the double a total arrives as lies just below it.
             Case{"123456.7895", 3, "123456.79"}}) {
        EXPECT_EQ(q(text).roundedTo(scale).text(), stored) << text << " at " << scale;
    }
}

TEST(Quantity, ReadsPlainDecimalsThatFitIn64Bits) {
    for (const char* text : {"", "abc", "-", ".", "+.", "1.2.3", "1e", "1e+", "1e5x", "12.5x",
                             " 5", "5 ", "0x10", "inf", "nan", "1,5", "99999999999999999999",
                             "9223372036854775808", "1e19", "1e99999999999"})
        EXPECT_FALSE(Quantity::parse(text)) << text;

    EXPECT_EQ(q("9223372036854775807").units(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(q("-0.30000000000000004").text(), "-0.30000000000000004");
    // Held at the smallest exact scale: trailing zeros are no digits of its own.
    EXPECT_EQ(q("12.500").scale(), 1);
    EXPECT_EQ(q("1.5e2").scale(), 0);
    EXPECT_EQ(q("-0.000").text(), "0");
    EXPECT_EQ(q("1e-99999").roundedTo(3).text(), "0");
}

TEST(Quantity, ComparesByValueAcrossScales) {
    EXPECT_EQ(q("1.5"), Quantity(1500, 3));
    EXPECT_EQ(q("-0"), Quantity(0, 3));
    EXPECT_NE(q("1.5"), q("1.501"));
    EXPECT_LT(q("1"), q("1.001"));
    EXPECT_LT(q("-1.001"), q("-1"));
    EXPECT_GT(q("0.001"), q("-5"));
    // Brought to the other's scale these would leave 64 bits; the sign still orders them.
    const auto most = std::numeric_limits<std::int64_t>::max();
    EXPECT_GT(Quantity(most, 0), Quantity(most, 18));
    EXPECT_LT(Quantity(-most, 0), Quantity(1, 19));
    EXPECT_GT(Quantity(1, 19), Quantity(-most, 0));
}

// A write's delta is the stored form of the new value minus the stored value.
TEST(Quantity, AddsAndSubtractsExactly) {
    struct Case { const char* a; const char* b; const char* sum; const char* difference; };
    for (auto [a, b, sum, difference] : {
             Case{"3.5", "10", "13.5", "-6.5"}, Case{"0.001", "0.002", "0.003", "-0.001"},
             Case{"0.1", "0.2", "0.3", "-0.1"}, Case{"-2.25", "0.75", "-1.5", "-3"},
             Case{"0.5", "-0.25", "0.25", "0.75"}, Case{"7", "7", "14", "0"}}) {
        EXPECT_EQ((q(a) + q(b)).text(), sum) << a << " + " << b;
        EXPECT_EQ((q(a) - q(b)).text(), difference) << a << " - " << b;
    }
    EXPECT_EQ((q("0.5") - q("0.25")).scale(), 2);
    EXPECT_EQ(q("1.0625").roundedTo(3) - q("1.0625"), q("0.0005"));

    const auto most = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(Quantity(most, 0) + Quantity(1, 0), std::overflow_error);
    EXPECT_THROW(Quantity(-most, 0) - Quantity(2, 0), std::overflow_error);
    EXPECT_THROW(Quantity(most, 0) + Quantity(1, 3), std::overflow_error);
    EXPECT_THROW(q("1e18").roundedTo(3), std::overflow_error);
}
