#include "db/ValueText.h"

#include <charconv>

namespace vornel::db {

std::string formatDouble15(double value) {
    if (value == 0) return "0"; // also -0
    // Same text as printf's %.15g, without its locale and rounding-mode overhead.
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, end);
}

std::string formatScaled(std::int64_t value, int scale) {
    bool negative = value < 0;
    // Work on the magnitude as unsigned so INT64_MIN is safe.
    std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1
                                       : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        // A positive scale multiplies; it does not occur in practice.
        digits.append(static_cast<size_t>(scale), '0');
    } else if (scale < 0) {
        size_t decimals = static_cast<size_t>(-scale);
        if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
        digits.insert(digits.size() - decimals, 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    if (digits == "0") return digits;
    return negative ? "-" + digits : digits;
}

} // namespace vornel::db
