/*
 * Corrects the on-hand balances of one warehouse from its movements. The pass prepares the view,
 * reads the totals with the stored balances, then takes each row through logging, rounding and
 * comparison before a write is queued. Failures are gathered along the way and raised at the end.
 */
#include "recount/run/BalanceSnapshot.h"
#include "recount/FailurePlace.h"
#include "recount/sql/MovementSources.h"
#include "recount/numbers/NumberText.h"
#include "recount/run/RecountPass.h"
#include "recount/Texts.h"

namespace vornel::recount {
namespace {

void writeOnHandRow(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass,
                    const db::Value& product, const db::Value& total, const BalanceSnapshot& stored) {
    std::string productText = product.value_or(std::string());
    // showOnHandRow runs before the comparison, so the gauge and the log also cover rows that turn
    // out to need no write.
    addBalanceWrite(writer, pass, column::kNowQty,
                    stored.writeFor(productText, showOnHandRow(context, pass, product, total)), productText);
}

} // namespace

std::string showOnHandRow(RecountContext& context, const WarehousePass&, const db::Value& product,
                          const db::Value& total) {
    context.progress.advanceGauge(Gauge::Product);

    std::string productText = product.value_or(std::string());
    std::string totalText = total.value_or(std::string());
    // A null product skips the log line and goes straight to the notice; a throwing log ends at
    // the same notice, so either way the row is reported and its value still returned.
    bool logged = product.has_value();
    if (logged) {
        try {
            context.log.line(texts::productLabel() + productText + texts::quantityLabel() +
                                   totalText);
        } catch (const std::exception&) {
            logged = false;
        }
    }
    if (!logged) context.log.notice(texts::rowErrorPrefix() + productText + "  Error!");

    // The log above shows the total as read; only the value for the balance is rounded.
    return roundedQuantityText(totalText);
}

void recountOnHand(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass) {
    // A failed drop is raised once the pass is done; the pass goes on without it. A failed
    // create ends the pass: nothing is written from a view this pass did not make.
    StageFailures failures;
    std::exception_ptr stopped = prepareView(
        context, pass,
        onHandViewDefinition(catalogueViewName(pass), viewScope(context, pass), context.splitReturns),
        failures);
    // A null `stopped` means the view was kept or created. From here it holds the failure of
    // reading or writing, if there is one.
    if (!stopped) stopped = attempt(pass, "writing from", [&] {
        // Balances receive rounded totals here, hence ChangingOnceRounded; the lent pass writes
        // totals as read and asks for Changing.
        const ViewTotals totals =
            readViewTotals(context, pass, column::kNowQty, &onHandSources(context.splitReturns),
                           TotalsRead::ChangingOnceRounded);
        const db::ResultSet& rows = totals.rows;
        if (rows.rowCount() > 0) {
            context.progress.setGaugeMax(Gauge::Product, static_cast<int>(rows.rowCount()));
            context.progress.setGaugeValue(Gauge::Product, 0);
            const size_t product = rows.column("PROD_ID"), total = rows.column("QTY");
            writeRows(writer, [&] {
                for (size_t r = 0; r < rows.rowCount(); ++r)
                    writeOnHandRow(context, writer, pass, rows.at(r, product), rows.at(r, total), totals.stored);
            });
        }
    });
    // Added after a failed drop, which prepareView has already put in the list, so the failures
    // stand in the order they happened.
    failures.add(stopped);
    failures.raiseIfAny();
}

} // namespace vornel::recount
