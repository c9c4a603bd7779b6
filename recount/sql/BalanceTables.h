#pragma once

#include <span>
#include <string_view>

namespace vornel::recount {

// Column names of the balance tables, as the statements and the journal spell them.
namespace column {
inline constexpr const char* kProduct = "PROD_ID";
inline constexpr const char* kWarehouse = "STOCK_ID";
inline constexpr const char* kNowQty = "NOW_QTY";
inline constexpr const char* kLendQty = "LEND_QTY";
inline constexpr const char* kBeforeQty = "BEFORE_QTY";
inline constexpr const char* kStdCost = "STD_COST";
} // namespace column

// A table a run writes: the columns that name one of its rows, and the values a run
// writes there, which are the only ones a journal may restore. A table whose rows a run
// deletes whole has no such values: a journal puts its rows back whole.
struct BalanceTable {
    const char* name;
    std::span<const char* const> key;
    std::span<const char* const> values;
    bool wholeRows = false;

    bool perWarehouse() const { return key.size() > 1; }
    // The table's own constant for `name`, null when a run writes no such value here.
    const char* value(std::string_view name) const {
        for (const char* v : values)
            if (name == v) return v;
        return nullptr;
    }
};

namespace balance_detail {
inline constexpr const char* kPairKey[] = {column::kProduct, column::kWarehouse};
inline constexpr const char* kProductKey[] = {column::kProduct};
inline constexpr const char* kBalanceValues[] = {column::kNowQty, column::kLendQty};
inline constexpr const char* kTotalValues[] = {column::kNowQty, column::kLendQty, column::kBeforeQty,
                                               column::kStdCost};
} // namespace balance_detail

// A product's balance in one warehouse.
inline constexpr BalanceTable kStoreQty{"STORE_QTY", balance_detail::kPairKey, balance_detail::kBalanceValues};
// The product master with its totals and standard cost.
inline constexpr BalanceTable kProductTotals{"PRODUCT", balance_detail::kProductKey,
                                             balance_detail::kTotalValues};
// Scrap lines; the on-hand run deletes those without a product.
inline constexpr BalanceTable kScrapLines{"VOID_SUB", {}, {}, true};

// The table a journal names, null when no run writes it.
inline const BalanceTable* balanceTable(std::string_view name) {
    for (const BalanceTable* table : {&kStoreQty, &kProductTotals, &kScrapLines})
        if (name == table->name) return table;
    return nullptr;
}

} // namespace vornel::recount
