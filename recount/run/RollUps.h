#pragma once

#include "recount/run/BalanceWriter.h"
#include "recount/run/RecountContext.h"

namespace vornel::recount {

// Product totals from the per-warehouse balance rows. A balance row missing for a
// listed warehouse counts as 0, as a null balance does.

// PRODUCT.LEND_QTY of every product; 'N' products zeroed everywhere.
void rollUpLentAllProducts(RecountContext& context, BalanceWriter& writer);
// PRODUCT.LEND_QTY of the target product.
void rollUpLentOneProduct(RecountContext& context, BalanceWriter& writer);
// PRODUCT.NOW_QTY and BEFORE_QTY of every product, 'N' products zeroed, standard cost of
// 'N' products costed from their bill of materials.
void rollUpOnHandAllProducts(RecountContext& context, BalanceWriter& writer);
// The same for the target product.
void rollUpOnHandOneProduct(RecountContext& context, BalanceWriter& writer);

// Whether the target product keeps no stock: its balances and total are then zeroed
// instead of summed, lent and on hand alike; on hand, its standard cost is costed from
// its bill of materials.
bool targetKeepsNoStock(RecountContext& context);
void zeroTargetLent(RecountContext& context, BalanceWriter& writer);
void zeroTargetOnHand(RecountContext& context, BalanceWriter& writer);

} // namespace vornel::recount
