/*
 * Declares a decimal value type whose scale travels with each value, so operands of different
 * scales can be combined.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::recount {

// An exact decimal: units of 10^-scale.
class Quantity {
public:
    // Not explicit, so a plain integer converts to a Quantity of scale 0.
    Quantity(std::int64_t units = 0, int scale = 0) : units_(units), scale_(scale) {}
    static std::optional<Quantity> parse(std::string_view text);
    std::string text() const;
    friend Quantity operator-(Quantity a, Quantity b);
    friend Quantity operator+(Quantity a, Quantity b);
    friend bool operator==(Quantity a, Quantity b);

private:
    std::int64_t units_;
    int scale_;
};

} // namespace vornel::recount
