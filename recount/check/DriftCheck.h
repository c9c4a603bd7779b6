#pragma once

#include "db/SqlConnection.h"
#include "db/Value.h"
#include "recount/RunProgress.h"
#include "recount/RunScope.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::recount {

// One stored value that a correction would change. Ids are Big5 bytes as stored;
// quantities are decimal text at the column's three decimals, null where the column
// holds null or a correction would write null.
struct Drift {
    std::string product;
    std::optional<std::string> stockId; // none: the product master row
    std::string column;                  // NOW_QTY, LEND_QTY, BEFORE_QTY or STD_COST
    db::Value stored;
    db::Value recomputed;
    db::Value difference; // recomputed minus stored; null when either is null
};

struct DriftReport {
    std::vector<Drift> drifts; // by product, its balance rows by warehouse, then its master row
    std::size_t balanceRowsCompared = 0;
    std::size_t productRowsCompared = 0;
    std::size_t rowsDiffering = 0;
    db::ServerVersion server; // the server the check read

    std::size_t rowsCompared() const { return balanceRowsCompared + productRowsCompared; }
};

// The order reports list drift in: by product, its balance rows by warehouse, then its
// master row; a row's columns as NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST.
void orderDrifts(std::vector<Drift>& drifts);

// Recomputes, inside one read-only transaction, what a correction of `scope` would write
// (every product, or one product alone, as the single-product correction does it) and
// lists every stored value that differs. Renders the same movement sources as the passes,
// as derived tables: no view is created and nothing is written. Reports its stages
// (CheckSums, CheckStoredValues) and warehouses to `progress`.
DriftReport checkDrift(db::SqlConnection& connection,
                       const RunScope& scope = RunScope::allProducts(),
                       RunProgress* progress = nullptr);

} // namespace vornel::recount
