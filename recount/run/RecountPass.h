#pragma once

#include "recount/run/BalanceSnapshot.h"
#include "recount/run/BalanceWriter.h"
#include "recount/sql/BalanceUpdate.h"
#include "recount/FailurePlace.h"
#include "recount/run/RecountContext.h"
#include "recount/sql/ViewBuilder.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vornel::recount {

// The stages both recount passes share. Each pass composes them with its own failure
// rules.

// The current view name as the server's catalogue holds it. Metadata is stored as
// Unicode, which refuses raw Big5 bytes in a name, so the name goes there as the same
// text in UTF-8 (unchanged for plain ASCII ids).
std::string catalogueViewName(const WarehousePass& pass);

// Drop stage: looks the current view name up in the view catalogue, drops it when found.
void dropRecountView(RecountContext& context, const WarehousePass& pass);

// Makes the current view hold `definition`: the drop stage, then the create stage, whose
// failure it returns; a drop failure goes to `failures`. A view this program created from
// the same definition and nobody changed since is kept as it is instead.
std::exception_ptr prepareView(RecountContext& context, const WarehousePass& pass,
                               const db::Lines& definition, StageFailures& failures);

// What the run limits the warehouse's view to.
ViewScope viewScope(const RecountContext& context, const WarehousePass& pass);

// One total per product (PROD_ID, QTY) of the warehouse, and the stored balances they
// are compared with, read in one snapshot.
struct ViewTotals {
    db::ResultSet rows;
    BalanceSnapshot stored;
};

// Sum query over the current view: one total per product of the current warehouse (and
// the target product in single-product mode). Pauses 500 ms, then reads it and, when it
// has rows, the stored balances of `column` in the same snapshot. Given the sources of
// the view this pass created, the same totals are read from them directly, without the
// date indexes, each with the balances it is compared with (totalsWithBalances).
// `read`: the products the pass may leave out when the log does not want every product's
// total (TotalsRead).
ViewTotals readViewTotals(RecountContext& context, const WarehousePass& pass, const char* column,
                          const std::vector<MovementSource>* viewSources = nullptr,
                          TotalsRead read = TotalsRead::Every);

// Queues the write `write` of `product`'s balance of `column` in the pass's warehouse.
void addBalanceWrite(BalanceWriter& writer, const WarehousePass& pass, const char* column,
                     const BalanceWrite& write, const std::string& product);

// Runs the rows of a write stage, then sends the writes still waiting. When a row fails,
// the writes before it are sent first, so they stay written as they would one by one;
// the row's failure is the one raised.
void writeRows(BalanceWriter& writer, const std::function<void()>& rows);

// One row of a pass's totals as the window shows it: steps the product gauge and logs the
// product's total; returns the value its balance is to hold. On hand: a row the log
// refuses (or without a product) is reported as a notice and still written, rounded.
// Lent: a row without a product fails the pass; the total is written as read.
std::string showOnHandRow(RecountContext& context, const WarehousePass& pass, const db::Value& product,
                          const db::Value& total);
std::string showLentRow(RecountContext& context, const WarehousePass& pass, const db::Value& product,
                        const db::Value& total);

// Runs `stage`, returning its failure, named by `what` and the current view, instead of
// raising it.
std::exception_ptr attempt(const WarehousePass& pass, const char* what,
                           const std::function<void()>& stage);

// The on-hand and the lent pass of one warehouse.
void recountOnHand(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass);
void recountLent(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass);

} // namespace vornel::recount
