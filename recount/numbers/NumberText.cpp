/*
 * Converts quantity text to doubles and back, rounding on the decimal digits instead of
 * multiplying by 1000, which would add a binary error of its own. A total is read, rounded to
 * three decimals and written out again; unreadable text counts as 0.
 */
#include "recount/numbers/NumberText.h"

#include "db/ValueText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vornel::recount {

double RoundTo3(double x) {
    if (!std::isfinite(x)) return 0;
    // d.ddddddddddddddddde±XX: 18 significant digits, as "%.17e" writes them.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 17);
    std::string_view s(buf, static_cast<size_t>(end - buf));
    bool negative = s[0] == '-';
    if (negative) s.remove_prefix(1);
    size_t ePos = s.find('e');
    int exponent = 0;
    std::string_view exponentText = s.substr(ePos + 1);
    if (exponentText[0] == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    char digits[18];
    digits[0] = s[0];
    s.substr(2, ePos - 2).copy(digits + 1, 17);

    // Digit i stands for 10^(exponent - i); keep those down to the third decimal.
    int keep = exponent + 4;
    // 12.3456 has exponent 1, so five digits stay: 12345, raised by the following digit to 12346,
    // which is 12.346. For 0.0007 none stay, and its first digit alone raises the result to 0.001.
    if (keep >= 18) return x;
    if (keep < 0) return 0;
    unsigned long long kept = 0;
    for (int i = 0; i < keep; ++i) kept = kept * 10 + static_cast<unsigned>(digits[i] - '0');
    if (digits[keep] >= '5') ++kept;
    // Returned before the sign is applied, so that a tiny negative value gives 0 and not -0.
    if (kept == 0) return 0;
    // The nearest double to kept / 1000, as reading the "%.3f" text back gives.
    std::string text = std::to_string(kept) + "e-3";
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return negative ? -value : value;
}

std::optional<double> readNumber(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use and also accepts "inf" and
    // "nan"; the end and finite tests refuse both cases.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double numberFromText(std::string_view text) { return readNumber(text).value_or(0); }

std::string roundedQuantityText(std::string_view totalText) {
    return db::formatDouble15(RoundTo3(numberFromText(totalText)));
}

} // namespace vornel::recount
