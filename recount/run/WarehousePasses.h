#pragma once

#include "db/Value.h"
#include "recount/run/BalanceWriter.h"
#include "recount/run/RecountContext.h"

#include <string>

namespace vornel::recount {

// The on-hand and the lent pass of one warehouse: make the warehouse's view, read its
// totals with the stored balances, write the balances that differ.
void recountOnHand(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass);
void recountLent(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass);

// One row of a pass's totals as the progress and the log show it: steps the product gauge
// and logs the product's total; returns the value its balance is to hold. On hand: a row
// the log refuses (or without a product) is reported as a notice and still written,
// rounded. Lent: a row without a product fails the pass; the total is written as read.
std::string onHandValueToWrite(RecountContext& context, const db::Value& product, const db::Value& total);
std::string lentValueToWrite(RecountContext& context, const WarehousePass& pass, const db::Value& product,
                             const db::Value& total);

} // namespace vornel::recount
