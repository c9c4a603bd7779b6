/*
 * Checks how totals become quantities: three decimals at most, halves rounded away from zero, and
 * 0 for text that is not wholly a number. Totals that start as doubles pass through a
 * fifteen-digit text first, and that step can decide which way they round.
 */
#include "db/ValueText.h"
#include "recount/numbers/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vornel;

TEST(NumberText, RoundsHalvesAwayFromZeroAfterTheFifteenDigitText) {
    struct Case { const char* total; const char* written; };
    for (auto [total, written] : {
             Case{"12.5", "12.5"}, Case{"-3", "-3"}, Case{"0.0625", "0.063"},
             Case{"-0.0625", "-0.063"}, Case{"1.0004", "1"}, Case{"0.0005", "0.001"},
             Case{"-0.0004", "0"}, Case{"", "0"}, Case{"abc", "0"}, Case{"12.5x", "0"},
             Case{"123456.7895", "123456.789"}, Case{"2.0005", "2.001"}}) {
        EXPECT_EQ(recount::roundedQuantityText(total), written) << total;
    }
    // 123456.7895 is stored as 123456.78949999999...: the cut sees its 18 digits.
    // A total just below a half is read back from its 15-digit text as the half.
    EXPECT_EQ(recount::roundedQuantityText(db::formatDouble15(2.0624999999999996)), "2.063");
    // The sum is 0.30000000000000004 as a double; its fifteen-digit text is already 0.3.
    EXPECT_EQ(recount::roundedQuantityText(db::formatDouble15(0.1 + 0.2)), "0.3");
}

TEST(NumberText, RoundTo3OfWhatCannotBeFormattedIsZero) {
    EXPECT_EQ(recount::RoundTo3(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(recount::RoundTo3(std::numeric_limits<double>::infinity()), 0);
    // A finite number this large has no decimals to round and comes back unchanged.
    EXPECT_EQ(recount::RoundTo3(1e300), 1e300);
    EXPECT_EQ(recount::RoundTo3(0.0625), 0.063);
}
