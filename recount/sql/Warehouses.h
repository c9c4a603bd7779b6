#pragma once

#include <string_view>

namespace vornel::recount {

// Whether a correction recounts a warehouse: one with "/" in its id is closed and keeps
// its balances as they are (they still count in the products' totals).
inline bool isRecounted(std::string_view stockId) {
    return stockId.find('/') == std::string_view::npos;
}

} // namespace vornel::recount
