#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornel::recount {

// Rounds to three decimals the way fixed-point formatting does: the value is first
// written with 18 significant digits, then cut at the third decimal, a fourth decimal
// of 5 or more raising the magnitude (halves away from zero). Not a number gives 0.
double RoundTo3(double x);

// Decimal text (optional minus, digits, point, exponent) as the nearest double; nullopt
// when it is not wholly that, or not finite.
std::optional<double> readNumber(std::string_view text);

// Reads a total's text as a number; empty or unreadable text gives 0.
double numberFromText(std::string_view text);

// The new quantity of a balance row as the text written: the total text read back,
// rounded to three decimals, in general form with at most 15 significant digits.
std::string roundedQuantityText(std::string_view totalText);

} // namespace vornel::recount
