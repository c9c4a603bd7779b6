#include "recount/BalanceSnapshot.h"
#include "recount/FailurePlace.h"
#include "recount/MovementSources.h"
#include "recount/RecountError.h"
#include "recount/RecountPass.h"
#include "recount/Statements.h"
#include "recount/Texts.h"

#include "db/TextCodec.h"

namespace vornel::recount {
namespace {

// The sums of the current lent view and one balance write per product.
void writeLentTotals(RecountContext& context, const WarehousePass& pass, bool viewCreated) {
    auto& list = context.db.viewTotals();
    BalanceSnapshot stored =
        readViewTotals(context, pass, "LEND_QTY", viewCreated ? &lentSources() : nullptr);
    context.progress.setGaugeMax(Gauge::Product, static_cast<int>(list.recordCount()));
    if (list.recordCount() > 0) {
        context.progress.setGaugeValue(Gauge::Product, 0);
        BalanceWrites writes(context, pass, "LEND_QTY", sql::kWriteLendQty, sql::kAddLendQty);
        writeRows(writes, [&] {
            for (list.first(); !list.eof(); list.next()) {
                context.progress.advanceGauge(Gauge::Product);
                const db::Value& product = list.fieldValue("PROD_ID");
                if (!product)
                    throw RecountError("A lent total in view \"" +
                                       db::utf8FromBig5(pass.viewName) +
                                       "\" has no product id");
                // The total is written as read, unrounded; a null total is empty text,
                // which the server refuses.
                std::string totalText = list.fieldAsText("QTY");
                context.log.line(texts::productLabel() + *product + texts::quantityLabel() +
                                       totalText);
                writes.add(stored.writeFor(*product, totalText), *product);
            }
        });
    }
    list.close();
}

} // namespace

void recountLent(RecountContext& context, const WarehousePass& pass) {
    auto& list = context.db.viewTotals();
    if (list.active()) list.close();

    // Unlike the on-hand pass, the sums are read whatever the drop and create did; the
    // pass then fails with their failures, the first one first.
    StageFailures failures;
    std::exception_ptr created = prepareView(
        context, pass, lentViewDefinition(catalogueViewName(pass), viewScope(context, pass)), failures);
    failures.add(created);
    // Without a view of its own the pass reads whatever view there is, as it always has.
    failures.add(attempt(pass, "writing from", [&] { writeLentTotals(context, pass, !created); }));
    failures.raiseIfAny();
}

} // namespace vornel::recount
