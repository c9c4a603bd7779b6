/*
 * Checks the conversions between database values and text: doubles, scaled integers and Big5
 * strings.
 */
#include "db/TextCodec.h"
#include "db/ValueText.h"

#include <gtest/gtest.h>

using namespace vornel::db;

TEST(ValueText, DoublesInGeneralFormWithFifteenDigits) {
    struct Case { double value; const char* text; };
    // Fifteen digits hide binary noise, so 2.0624999999999996 gives "2.0625", and negative zero
    // loses its sign.
    for (auto [value, text] : {Case{12.5, "12.5"}, Case{-3, "-3"}, Case{0.125, "0.125"},
                               Case{0, "0"}, Case{-0.0, "0"}, Case{2.0624999999999996, "2.0625"},
                               Case{0.30000000000000004, "0.3"}, Case{123456789.123, "123456789.123"},
                               Case{1.0 / 3, "0.333333333333333"}})
        EXPECT_EQ(formatDouble15(value), text) << value;
}

TEST(ValueText, FixedPointAsItsDecimalValue) {
    struct Case { long long value; int scale; const char* text; };
    // The scale is a power of ten: 12500 at -3 is 12.500, written "12.5", and 5 is filled up to
    // "0.005".
    for (auto [value, scale, text] : {Case{12500, -3, "12.5"}, Case{-3000, -3, "-3"},
                                      Case{5, -3, "0.005"}, Case{-5, -3, "-0.005"},
                                      Case{0, -3, "0"}, Case{42, 0, "42"}})
        EXPECT_EQ(formatScaled(value, scale), text) << value << "e" << scale;
}

TEST(TextCodec, Big5RoundTripAndUnencodableText) {
    std::string big5 = big5FromUtf8("品號:A1");
    EXPECT_EQ(big5, "\xAB\x7E\xB8\xB9:A1");
    EXPECT_EQ(utf8FromBig5(big5), "品號:A1");
    EXPECT_THROW(big5FromUtf8("\xF0\x9F\x98\x80"), EncodingError); // an emoji has no Big5 form
    // Decoding puts U+FFFD in place of a bad byte, whereas encoding throws.
    EXPECT_EQ(utf8FromBig5("A\xFF"), "A\xEF\xBF\xBD");
}
