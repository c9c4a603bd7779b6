#include "recount/run/BalanceSnapshot.h"
#include "recount/FailurePlace.h"
#include "recount/sql/MovementSources.h"
#include "recount/RecountError.h"
#include "recount/run/RecountPass.h"
#include "recount/Texts.h"

#include "db/TextCodec.h"

namespace vornel::recount {
namespace {

// The sums of the current lent view and one balance write per product.
void writeLentTotals(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass, bool viewCreated) {
    const ViewTotals totals =
        readViewTotals(context, pass, column::kLendQty, viewCreated ? &lentSources() : nullptr, TotalsRead::Changing);
    const db::ResultSet& rows = totals.rows;
    context.progress.setGaugeMax(Gauge::Product, static_cast<int>(rows.rowCount()));
    if (rows.rowCount() > 0) {
        context.progress.setGaugeValue(Gauge::Product, 0);
        const size_t productColumn = rows.column("PROD_ID"), totalColumn = rows.column("QTY");
        writeRows(writer, [&] {
            for (size_t r = 0; r < rows.rowCount(); ++r) {
                const db::Value& product = rows.at(r, productColumn);
                std::string totalText = showLentRow(context, pass, product, rows.at(r, totalColumn));
                addBalanceWrite(writer, pass, column::kLendQty, totals.stored.writeFor(*product, totalText), *product);
            }
        });
    }
}

} // namespace

std::string showLentRow(RecountContext& context, const WarehousePass& pass, const db::Value& product,
                        const db::Value& total) {
    context.progress.advanceGauge(Gauge::Product);
    if (!product)
        throw RecountError("A lent total in view \"" + db::utf8FromBig5(pass.viewName) +
                           "\" has no product id");
    // The total is written as read, unrounded; a null total is empty text, which the
    // server refuses.
    std::string totalText = total.value_or("");
    context.log.line(texts::productLabel() + *product + texts::quantityLabel() + totalText);
    return totalText;
}

void recountLent(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass) {
    // Unlike the on-hand pass, the sums are read whatever the drop and create did; the
    // pass then fails with their failures, the first one first.
    StageFailures failures;
    std::exception_ptr created = prepareView(
        context, pass, lentViewDefinition(catalogueViewName(pass), viewScope(context, pass)), failures);
    failures.add(created);
    // Without a view of its own the pass reads whatever view there is, as it always has.
    failures.add(attempt(pass, "writing from", [&] { writeLentTotals(context, writer, pass, !created); }));
    failures.raiseIfAny();
}

} // namespace vornel::recount
