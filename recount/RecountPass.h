#pragma once

#include "recount/BalanceSnapshot.h"
#include "recount/RecountContext.h"
#include "recount/ViewBuilder.h"

#include <exception>
#include <functional>

namespace vornel::recount {

// The stages both recount passes share. Each pass composes them with its own failure
// rules.

// The current view name as the server's catalogue holds it. Metadata is stored as
// Unicode, which refuses raw Big5 bytes in a name, so the name goes there as the same
// text in UTF-8 (unchanged for plain ASCII ids).
std::string catalogueViewName(const RecountContext& context);

// Drop stage: looks the current view name up in the view catalogue, drops it when found.
void dropRecountView(RecountContext& context);

// What the current run limits its views to.
ViewScope currentScope(const RecountContext& context);

// Sum query over the current view: one total per product of the current warehouse (and
// the target product in single-product mode). Pauses 500 ms, then opens CDS_LIST on it
// and, when it has rows, reads the stored balances of `column` in the same snapshot.
BalanceSnapshot readViewTotals(RecountContext& context, const char* column);

// A balance write of the current warehouse, as `writeFor` planned it. `replace` and
// `add` are the statement texts for `column`.
void writeBalance(RecountContext& context, const BalanceWrite& write, const std::string& product,
                  const char* column, const char* replace, const char* add);

// Runs `stage`, returning its failure, named by `what` and the current view, instead of
// raising it.
std::exception_ptr attempt(const RecountContext& context, const char* what,
                           const std::function<void()>& stage);

void RecountOnHand(RecountContext& context);
void RecountLent(RecountContext& context);

} // namespace vornel::recount
