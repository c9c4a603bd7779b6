/*
 * Does exact decimal arithmetic on 64-bit whole units with a scale, without floating point.
 * Parsing settles on the smallest scale that holds the text; adding and subtracting first lift
 * both sides to the larger scale and throw when the units overflow. Comparing lifts one side only
 * and reads an overflow as an answer, so it does not throw. Rounding works on the unsigned
 * magnitude and puts the sign back last.
 */
#include "recount/numbers/Quantity.h"

#include "db/ValueText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace vornel::recount {
namespace {

// units x 10^by, or false when that leaves 64 bits.
bool scaledUp(std::int64_t units, long long by, std::int64_t& out) {
    // Zero ends the loop at once, however large the gap in scales; any other value overflows after
    // at most 19 steps. When this returns false, out holds no usable value.
    out = units;
    for (long long i = 0; i < by && out != 0; ++i)
        if (__builtin_mul_overflow(out, 10, &out)) return false;
    return true;
}

const char* const kOverflow = "quantity beyond 64-bit units";

std::int64_t scaledUpOrThrow(std::int64_t units, long long by) {
    std::int64_t out = 0;
    if (!scaledUp(units, by, out)) throw std::overflow_error(kOverflow);
    return out;
}

// Both units at the larger of the two scales.
struct Aligned {
    std::int64_t a, b;
    int scale;
};

Aligned aligned(const Quantity& a, const Quantity& b) {
    // For 1.5 and 0.25 the larger scale is 2, so the units become 150 and 25.
    int scale = std::max(a.scale(), b.scale());
    return {scaledUpOrThrow(a.units(), scale - a.scale()),
            scaledUpOrThrow(b.units(), scale - b.scale()), scale};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

Quantity::Quantity(std::int64_t units, int scale) : units_(units), scale_(scale) {
    // Units at a scale below 0 must be multiplied out first, as parse does for 1E+3.
    if (scale < 0) throw std::invalid_argument("negative quantity scale");
}

std::optional<Quantity> Quantity::parse(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

    std::string digits; // significant digits: leading zeros dropped
    long long scale = 0;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (isDigit(c)) {
            any = true;
            if (point) ++scale;
            // Dropped zeros still count towards the scale: 0.05 gives the digit 5 at scale 2.
            if (!digits.empty() || c != '0') digits += c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Refuses empty text, a lone sign and a lone point.
    if (!any) return std::nullopt;

    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        std::string_view exponentText = text.substr(i + 1);
        bool exponentNegative = false;
        if (!exponentText.empty() && (exponentText[0] == '-' || exponentText[0] == '+')) {
            exponentNegative = exponentText[0] == '-';
            exponentText.remove_prefix(1);
        }
        // The digit test refuses a second sign, as in "1e--5", which from_chars would read as a
        // minus.
        if (exponentText.empty() || !isDigit(exponentText[0])) return std::nullopt;
        int exponent = 0;
        auto [end, ec] = std::from_chars(exponentText.data(),
                                         exponentText.data() + exponentText.size(), exponent);
        if (ec != std::errc() || end != exponentText.data() + exponentText.size())
            return std::nullopt;
        scale += exponentNegative ? exponent : -static_cast<long long>(exponent);
    }

    // 12.500 goes from 12500 at scale 3 to 125 at scale 1. Zeros before the point stay, because
    // the loop ends at scale 0.
    while (scale > 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    // Zero in whatever form becomes plain 0. This precedes the range checks, which would refuse a
    // zero with a large exponent.
    if (digits.empty()) return Quantity();
    if (scale < 0) {
        // 20 digits are beyond 64 bits whatever they are.
        if (static_cast<long long>(digits.size()) - scale > 19) return std::nullopt;
        // 1E+3 arrives as the digit 1 at scale -3 and becomes 1000 at scale 0. The limit above
        // also keeps a huge exponent from building a huge string.
        digits.append(static_cast<size_t>(-scale), '0');
        scale = 0;
    }
    if (scale > std::numeric_limits<int>::max()) return std::nullopt;

    // Read without the sign, so the magnitude is at most 9223372036854775807 and negating it
    // cannot overflow.
    std::int64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc()) return std::nullopt;
    return Quantity(negative ? -magnitude : magnitude, static_cast<int>(scale));
}

Quantity Quantity::roundedTo(int scale) const {
    // Nothing is dropped here; the units are only lifted, which throws if they leave 64 bits.
    if (scale >= scale_) return Quantity(scaledUpOrThrow(units_, scale - scale_), scale);
    int drop = scale_ - scale;
    // On the magnitude, unsigned: 10^19 and the magnitude of the least int64 both fit.
    std::uint64_t magnitude = units_ < 0 ? ~static_cast<std::uint64_t>(units_) + 1
                                         : static_cast<std::uint64_t>(units_);
    std::uint64_t kept = 0;
    // Dropping 20 digits or more leaves 0: the magnitude is below 10^19, less than a half.
    if (drop <= 19) {
        std::uint64_t divisor = 1;
        for (int k = 0; k < drop; ++k) divisor *= 10;
        // -2.345 to two decimals: 2345 / 10 keeps 234, the remainder 5 reaches half of 10, so 235
        // and then -2.35.
        kept = magnitude / divisor;
        if (magnitude % divisor >= divisor / 2) ++kept; // first dropped digit 5 or more
    }
    // At least one digit was dropped, so the result fits in the signed type with either sign.
    auto units = static_cast<std::int64_t>(kept);
    return Quantity(units_ < 0 ? -units : units, scale);
}

std::string Quantity::text() const { return db::formatScaled(units_, -scale_); }

std::strong_ordering operator<=>(const Quantity& a, const Quantity& b) {
    bool aLower = a.scale_ < b.scale_;
    const Quantity& lower = aLower ? a : b;
    const Quantity& higher = aLower ? b : a;
    std::int64_t lifted = 0;
    std::strong_ordering order = std::strong_ordering::equal; // lower against higher
    if (scaledUp(lower.units_, higher.scale_ - lower.scale_, lifted))
        order = lifted <=> higher.units_;
    else // beyond 64 bits: larger in magnitude than the other, so its sign decides
        order = lower.units_ < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    // The order was worked out as lower scale against higher, so it is reversed when a is not the
    // lower one. For 1.25 against 1.5, 150 is greater than 125, which turns into less.
    return aLower ? order : 0 <=> order;
}

Quantity operator+(const Quantity& a, const Quantity& b) {
    // The common scale is kept even if zeros appear: 1.5 + 1.5 is 30 at scale 1.
    auto [x, y, scale] = aligned(a, b);
    std::int64_t sum = 0;
    if (__builtin_add_overflow(x, y, &sum)) throw std::overflow_error(kOverflow);
    return Quantity(sum, scale);
}

Quantity operator-(const Quantity& a, const Quantity& b) {
    auto [x, y, scale] = aligned(a, b);
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(x, y, &difference)) throw std::overflow_error(kOverflow);
    return Quantity(difference, scale);
}

} // namespace vornel::recount
