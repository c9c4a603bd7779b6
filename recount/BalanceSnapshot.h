#pragma once

#include "recount/RecountContext.h"
#include "recount/StoredForm.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vornel::recount {

// The stored balances of one column in the current warehouse, read before the writes,
// so that a row already holding its new value gets no statement.
class BalanceSnapshot {
public:
    // Under WriteStrategy::EveryRow nothing is read and every row is written.
    BalanceSnapshot(RecountContext& context, const char* column);

    // Whether writing `newText` for `product` would change anything: false when every
    // balance row of the product here already holds what the column would store, or when
    // the product has no balance row here and the value is 0 (the write would match none),
    // or when the product keeps no stock (the roll-up sets its balances to 0).
    bool needsWrite(const std::string& product, const std::string& newText) const;

private:
    struct Stored {
        std::string value;
        bool uniform = true; // every row non-null and equal to `value`
    };
    bool everyRow_ = true;
    ColumnForm form_;
    std::string zero_;
    std::unordered_map<std::string, Stored> rows_;
    std::unordered_set<std::string> noStock_;
};

} // namespace vornel::recount
