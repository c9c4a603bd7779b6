/*
 * Turns the text of a quantity total into the text to be stored: read as a double, rounded to
 * three decimals on its decimal digits, then formatted.
 */
#include "recount/NumberText.h"

#include "db/ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vornel::recount {

// Rounds half away from zero by the 18 printed digits: 1.2345678 has exponent 0, so four digits
// (1234) are kept, the next digit 5 makes 1235, and 1235e-3 is read back as 1.235.
double RoundTo3(double x) {
    if (!std::isfinite(x)) return 0;
    char buf[64];
    // d.ddddddddddddddddde±XX: 18 significant digits.
    std::snprintf(buf, sizeof buf, "%.17e", x);
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    size_t ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);

    // Digit i stands for 10^(exponent - i); keep those down to the third decimal.
    int keep = exponent + 4;
    if (keep >= static_cast<int>(digits.size())) return x;
    // Below 0.0001 nothing can round up. With keep at 0 the first digit still decides: 0.0007
    // becomes 0.001.
    if (keep < 0) return 0;
    unsigned long long kept = keep == 0 ? 0 : std::stoull(digits.substr(0, static_cast<size_t>(keep)));
    if (digits[static_cast<size_t>(keep)] >= '5') ++kept;
    // Returning here keeps a small negative from becoming -0.
    if (kept == 0) return 0;
    std::string text = (negative ? "-" : "") + std::to_string(kept) + "e-3";
    return std::strtod(text.c_str(), nullptr);
}

double numberFromText(std::string_view text) {
    std::string s(text);
    if (s.empty()) return 0;
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    // Text left over after the number makes the whole value 0, so "12a" gives 0 and not 12.
    if (end == s.c_str() || *end != '\0') return 0;
    return value;
}

std::string roundedQuantityText(std::string_view totalText) {
    return db::formatDouble15(RoundTo3(numberFromText(totalText)));
}

} // namespace vornel::recount
