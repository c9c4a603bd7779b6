#pragma once

#include <string_view>

namespace vornel::recount {

// The warehouse list, in id order: id and name. The trailing blank is part of the text
// as it has always been sent.
inline constexpr const char* kWarehouseList = "SELECT STOCK_ID,STOCK_NAME FROM STOCK_ITEM ORDER BY STOCK_ID ";

// Whether a correction recounts a warehouse: one with "/" in its id is closed and keeps
// its balances as they are (they still count in the products' totals).
inline bool isRecounted(std::string_view stockId) {
    return stockId.find('/') == std::string_view::npos;
}

} // namespace vornel::recount
