/*
 * Recounts the on-hand quantity of the current warehouse. The pass prepares its view, reads the
 * totals together with the stored balances, then shows each row, rounds its total and queues the
 * balance write that the stored value calls for. Failures of the stages are collected and raised
 * at the end.
 */
#include "recount/BalanceSnapshot.h"
#include "recount/FailurePlace.h"
#include "recount/MovementSources.h"
#include "recount/NumberText.h"
#include "recount/RecountPass.h"
#include "recount/Statements.h"
#include "recount/Texts.h"

namespace vornel::recount {
namespace {

void writeOnHandRow(RecountContext& context, const db::Value& product, const db::Value& total,
                    const BalanceSnapshot& stored, BalanceWrites& writes) {
    std::string productText = product.value_or(std::string());
    writes.add(stored.writeFor(productText, showOnHandRow(context, product, total)), productText);
}

} // namespace

// Advances the gauge, logs the row and returns the total as it is to be written. The log shows the
// total as read; only the returned text is rounded.
std::string showOnHandRow(RecountContext& context, const db::Value& product, const db::Value& total) {
    context.window.advanceGauge(Gauge::Product);

    std::string productText = product.value_or(std::string());
    std::string totalText = total.value_or(std::string());
    // A null product id is never logged; it goes straight to the notice below.
    bool logged = product.has_value();
    if (logged) {
        try {
            context.window.logLine(texts::productLabel() + productText + texts::quantityLabel() +
                                   totalText);
        } catch (const std::exception&) {
            // A failed log line costs only a notice: the total is still returned, so the row is
            // still written.
            logged = false;
        }
    }
    if (!logged) context.window.notice(texts::rowErrorPrefix() + productText + "  Error!");

    return roundedQuantityText(totalText);
}

void RecountOnHand(RecountContext& context) {
    // A failed drop is raised once the pass is done; the pass goes on without it. A failed
    // create ends the pass: nothing is written from a view this pass did not make.
    StageFailures failures;
    // Null here means the view is usable, either found current or just created.
    std::exception_ptr stopped = prepareView(
        context,
        onHandViewDefinition(catalogueViewName(context), currentScope(context),
                             context.state.splitReturnFlag),
        failures);
    if (!stopped) stopped = attempt(context, "writing from", [&] {
        // The sources follow the same split-return flag as the view definition above, so both
        // describe the same movements.
        const ViewTotals totals = readViewTotals(context, "NOW_QTY",
                                                 &onHandSources(context.state.splitReturnFlag));
        const db::ResultSet& rows = totals.rows;
        if (rows.rowCount() > 0) {
            context.window.setGaugeMax(Gauge::Product, static_cast<int>(rows.rowCount()));
            context.window.setGaugeValue(Gauge::Product, 0);
            const size_t product = rows.column("PROD_ID"), total = rows.column("QTY");
            BalanceWrites writes(context, "NOW_QTY", sql::kWriteNowQty, sql::kAddNowQty);
            // Goes through writeRows because the last, partly filled group is written only by its
            // closing flush.
            writeRows(writes, [&] {
                for (size_t r = 0; r < rows.rowCount(); ++r)
                    writeOnHandRow(context, rows.at(r, product), rows.at(r, total), totals.stored, writes);
            });
        }
    });
    failures.add(stopped);
    failures.raiseIfAny();
}

} // namespace vornel::recount
