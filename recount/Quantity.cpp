/*
 * Parses, prints, adds, subtracts and compares decimals in integer arithmetic, so no binary
 * rounding enters.
 */
#include "recount/Quantity.h"

#include "db/ValueText.h"

#include <charconv>

namespace vornel::recount {
namespace {
std::int64_t pow10(int n) { std::int64_t p = 1; while (n-- > 0) p *= 10; return p; }
} // namespace

// Takes an optional sign, digits and at most one point. The scale counts the digits after the
// point: "-12.50" gives units -1250, scale 2. "5." is accepted; empty text, a lone sign and a lone
// point give nullopt.
std::optional<Quantity> Quantity::parse(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t units = 0;
    int scale = 0;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') { units = units * 10 + (c - '0'); if (point) ++scale; any = true; }
        else if (c == '.' && !point) point = true;
        else return std::nullopt;
    }
    if (!any) return std::nullopt;
    return Quantity(negative ? -units : units, scale);
}

std::string Quantity::text() const { return db::formatScaled(units_, -scale_); }

// Both sides are brought to the larger scale first: 1.5 - 0.25 becomes 150 - 25, which is 125 at
// scale 2.
Quantity operator-(Quantity a, Quantity b) {
    int s = std::max(a.scale_, b.scale_);
    return Quantity(a.units_ * pow10(s - a.scale_) - b.units_ * pow10(s - b.scale_), s);
}
Quantity operator+(Quantity a, Quantity b) {
    int s = std::max(a.scale_, b.scale_);
    return Quantity(a.units_ * pow10(s - a.scale_) + b.units_ * pow10(s - b.scale_), s);
}
// Subtracting aligns the scales, so 1.5 equals 1.50.
bool operator==(Quantity a, Quantity b) { return (a - b).units_ == 0; }

} // namespace vornel::recount
