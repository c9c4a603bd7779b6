#pragma once

#include <string>
#include <string_view>

namespace vornel::batch {

// "1 value", "3 values": a count with its noun, an "s" added past one.
inline std::string counted(long long n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

} // namespace vornel::batch
