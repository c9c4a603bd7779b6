#pragma once

#include <cstdint>
#include <string>

namespace vornel::db {

// A floating-point value in general form with at most 15 significant digits, "." as the
// decimal separator and no thousands separators: 12.5, -3, 0.125, 0.
std::string formatDouble15(double value);

// A fixed-point value (integer with decimal scale) as its decimal value: 12.5, -3, 0.
std::string formatScaled(std::int64_t value, int scale);

} // namespace vornel::db
