#pragma once

#include "recount/run/BalanceSnapshot.h"
#include "recount/run/RecountContext.h"
#include "recount/sql/ViewBuilder.h"

namespace vornel::recount {

// One total per product (PROD_ID, QTY) of a pass's warehouse, and the stored balances
// they are compared with, read in one snapshot.
struct PassTotals {
    db::ResultSet rows;
    BalanceSnapshot stored;
};

// Reads `sums` (totalsWithBalances: each total with the balances of `column` it is
// compared with) in one snapshot.
PassTotals readTotalsWithBalances(RecountContext& context, const BoundQuery& sums, const char* column);

// Reads `sums` (totalsPerProduct over a view), then the balances of `column` in the pass's
// warehouse in the same snapshot.
PassTotals readTotalsThenBalances(RecountContext& context, const WarehousePass& pass, const BoundQuery& sums,
                                  const char* column);

} // namespace vornel::recount
