#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::recount {

// A quantity as a NUMERIC column holds it: an exact decimal, whole units at a decimal
// scale (units x 10^-scale). Arithmetic is exact; a result outside 64-bit units throws
// std::overflow_error.
class Quantity {
public:
    Quantity() = default; // 0
    // `scale` digits after the point; not negative.
    Quantity(std::int64_t units, int scale);

    // Plain decimal text: optional sign, digits with at most one point, optional exponent
    // (12.5, -0.0625, .5, +3, 5.55e-17, 1E+3). Held at the smallest scale that keeps it
    // exact. Nullopt when unreadable, or when its digits do not fit in 64-bit units.
    static std::optional<Quantity> parse(std::string_view text);

    // The value at `scale` decimals, halves away from zero on the first dropped digit:
    // what the server stores when it converts it into a NUMERIC column of that scale.
    Quantity roundedTo(int scale) const;

    std::int64_t units() const { return units_; }
    int scale() const { return scale_; }

    // The decimal value, no trailing zeros after the point: 12.5, -3, 0.005, 0.
    std::string text() const;

    // By value, whatever the scales: 1.5 equals 1.500.
    friend std::strong_ordering operator<=>(const Quantity& a, const Quantity& b);
    friend bool operator==(const Quantity& a, const Quantity& b) { return (a <=> b) == 0; }

    // At the larger of the two scales.
    friend Quantity operator+(const Quantity& a, const Quantity& b);
    friend Quantity operator-(const Quantity& a, const Quantity& b);

private:
    std::int64_t units_ = 0;
    int scale_ = 0;
};

} // namespace vornel::recount
