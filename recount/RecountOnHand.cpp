#include "recount/BalanceSnapshot.h"
#include "recount/FailurePlace.h"
#include "recount/MovementSources.h"
#include "recount/NumberText.h"
#include "recount/RecountPass.h"
#include "recount/Statements.h"
#include "recount/Texts.h"

namespace vornel::recount {
namespace {

// One result row: gauge step, log line (a failure there is reported and the row still
// written), rounded write.
void writeOnHandRow(RecountContext& context, const BalanceSnapshot& stored, BalanceWrites& writes) {
    auto& list = context.db.viewTotals();
    context.progress.advanceGauge(Gauge::Product);

    const db::Value& product = list.fieldValue("PROD_ID");
    std::string productText = product.value_or(std::string());
    std::string totalText = list.fieldAsText("QTY");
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

    std::string newQuantity = roundedQuantityText(totalText);
    writes.add(stored.writeFor(productText, newQuantity), productText);
}

} // namespace

void recountOnHand(RecountContext& context, const WarehousePass& pass) {
    auto& list = context.db.viewTotals();
    if (list.active()) list.close();

    // A failed drop is raised once the pass is done; the pass goes on without it. A failed
    // create ends the pass: nothing is written from a view this pass did not make.
    StageFailures failures;
    std::exception_ptr stopped = prepareView(
        context, pass,
        onHandViewDefinition(catalogueViewName(pass), viewScope(context, pass), context.splitReturns),
        failures);
    if (!stopped) stopped = attempt(pass, "writing from", [&] {
        BalanceSnapshot stored =
            readViewTotals(context, pass, "NOW_QTY", &onHandSources(context.splitReturns));
        if (list.recordCount() > 0) {
            context.progress.setGaugeMax(Gauge::Product, static_cast<int>(list.recordCount()));
            context.progress.setGaugeValue(Gauge::Product, 0);
            BalanceWrites writes(context, pass, "NOW_QTY", sql::kWriteNowQty, sql::kAddNowQty);
            writeRows(writes, [&] {
                for (list.first(); !list.eof(); list.next()) writeOnHandRow(context, stored, writes);
            });
        }
        list.close();
    });
    failures.add(stopped);
    failures.raiseIfAny();
}

} // namespace vornel::recount
