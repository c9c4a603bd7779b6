#pragma once

#include "recount/run/BalanceSnapshot.h"
#include "recount/run/RecountContext.h"
#include "recount/sql/MovementSources.h"
#include "recount/sql/ViewBuilder.h"

#include <vector>

namespace vornel::recount {

// One total per product (PROD_ID, QTY) of a pass's warehouse, and the stored balances
// they are compared with, read in one snapshot.
struct PassTotals {
    db::ResultSet rows;
    BalanceSnapshot stored;
};

// The totals of the view the pass has just made, read straight from its `sources` without
// the date indexes (as the view would give them), each with the balances of `column` it is
// compared with (totalsWithBalances). `read`: the products it may leave out when the log
// does not want every product's total.
PassTotals readSourceTotals(RecountContext& context, const WarehousePass& pass, const char* column,
                            const std::vector<MovementSource>& sources, TotalsRead read);

// The totals of whatever view the warehouse has under the pass's name (a pass that could
// not make its own), then the balances of `column` in the same snapshot.
PassTotals readViewTotals(RecountContext& context, const WarehousePass& pass, const char* column);

} // namespace vornel::recount
