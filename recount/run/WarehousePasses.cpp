#include "recount/run/WarehousePasses.h"

#include "recount/FailurePlace.h"
#include "recount/RecountError.h"
#include "recount/Texts.h"
#include "recount/numbers/NumberText.h"
#include "recount/run/PassTotals.h"
#include "recount/run/RecountView.h"
#include "recount/sql/MovementSources.h"
#include "recount/sql/SqlText.h"
#include "recount/sql/ViewBuilder.h"
#include "recount/sql/BalanceStatements.h"

#include "db/TextCodec.h"

namespace vornel::recount {
namespace {

// Without a log that wants every product's total, the read may leave out on the server
// the products whose balance already holds theirs.
TotalsRead totalsRead(const RecountContext& context, TotalsRead read) {
    return context.log.logsEveryProduct() ? TotalsRead::Every : read;
}

// Queues the write of `product`'s balance of `column` in the pass's warehouse.
void queueBalanceWrite(BalanceWriter& writer, const WarehousePass& pass, const char* column,
                       const BalanceWrite& write, const std::string& product) {
    if (write.kind == BalanceWrite::Kind::None) return;
    writer.add(write.kind == BalanceWrite::Kind::Add ? addToBalance(column) : replaceBalance(column),
               {write.value, product, pass.stockId}, "product '" + db::utf8FromBig5(product) + "'");
}

// Queues the balance write of each row of `totals`, its value as `valueToWrite` gives it,
// then sends them. When a row fails, the writes before it are sent first.
template <typename ValueToWrite>
void writeBalances(BalanceWriter& writer, const WarehousePass& pass, const char* column, const PassTotals& totals,
                   ValueToWrite valueToWrite) {
    const db::ResultSet& rows = totals.rows;
    const size_t productColumn = rows.column("PROD_ID"), totalColumn = rows.column("QTY");
    try {
        for (size_t r = 0; r < rows.rowCount(); ++r) {
            const db::Value& product = rows.at(r, productColumn);
            const std::string value = valueToWrite(product, rows.at(r, totalColumn));
            const std::string id = product.value_or(std::string());
            queueBalanceWrite(writer, pass, column, totals.stored.writeFor(id, value), id);
        }
    } catch (...) {
        writer.flushBeforeFailing();
        throw;
    }
    writer.flush();
}

} // namespace

void recountOnHand(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass) {
    // The view and the read of its totals, limited to the warehouse and the run's scope.
    const ViewScope scope{pass.stockId, context.scope};
    const db::Lines definition = onHandViewDefinition(pass.catalogueName, scope, context.splitReturns);
    const BoundQuery sums = totalsWithBalances(onHandSources(context.splitReturns), scope, column::kNowQty,
                                               totalsRead(context, TotalsRead::ChangingOnceRounded));

    // A failed drop is raised once the pass is done; the pass goes on without it. A failed
    // create ends the pass: nothing is written from a view this pass did not make.
    StageFailures failures;
    if (std::exception_ptr notMade = makeRecountView(context, pass, definition, failures)) {
        failures.add(notMade);
        failures.raiseIfAny();
    }
    try {
        const PassTotals totals = readTotalsWithBalances(context, sums, column::kNowQty);
        const db::ResultSet& rows = totals.rows;
        if (rows.rowCount() > 0) {
            context.progress.setGaugeMax(Gauge::Product, static_cast<int>(rows.rowCount()));
            context.progress.setGaugeValue(Gauge::Product, 0);
            writeBalances(writer, pass, column::kNowQty, totals, [&](const db::Value& product, const db::Value& total) {
                return onHandValueToWrite(context, product, total);
            });
        }
    } catch (...) {
        failures.add(failureAt(viewStepPlace(pass, "writing from")));
    }
    failures.raiseIfAny();
}

void recountLent(RecountContext& context, BalanceWriter& writer, const WarehousePass& pass) {
    // The view and the reads of its totals: from its sources when this pass made it, else
    // from whatever view there is under its name, as the pass always has.
    const ViewScope scope{pass.stockId, context.scope};
    const db::Lines definition = lentViewDefinition(pass.catalogueName, scope);
    const BoundQuery sourceSums =
        totalsWithBalances(lentSources(), scope, column::kLendQty, totalsRead(context, TotalsRead::Changing));
    const BoundQuery viewSums = totalsPerProduct({sqlIdentifier(pass.catalogueName)}, scope);

    // Unlike the on-hand pass, the sums are read whatever the drop and create did; the
    // pass then fails with their failures, the first one first.
    StageFailures failures;
    const std::exception_ptr notMade = makeRecountView(context, pass, definition, failures);
    failures.add(notMade);
    try {
        const PassTotals totals = notMade ? readTotalsThenBalances(context, pass, viewSums, column::kLendQty)
                                          : readTotalsWithBalances(context, sourceSums, column::kLendQty);
        const db::ResultSet& rows = totals.rows;
        context.progress.setGaugeMax(Gauge::Product, static_cast<int>(rows.rowCount()));
        if (rows.rowCount() > 0) {
            context.progress.setGaugeValue(Gauge::Product, 0);
            // A row without a product fails here, before its write is queued.
            writeBalances(writer, pass, column::kLendQty, totals, [&](const db::Value& product, const db::Value& total) {
                return lentValueToWrite(context, pass, product, total);
            });
        }
    } catch (...) {
        failures.add(failureAt(viewStepPlace(pass, "writing from")));
    }
    failures.raiseIfAny();
}

std::string onHandValueToWrite(RecountContext& context, const db::Value& product, const db::Value& total) {
    context.progress.advanceGauge(Gauge::Product);
    const std::string productText = product.value_or(std::string());
    const std::string totalText = total.value_or(std::string());
    bool logged = product.has_value();
    if (logged) {
        try {
            context.log.line(texts::productLabel() + productText + texts::quantityLabel() + totalText);
        } catch (const std::exception&) {
            logged = false;
        }
    }
    if (!logged) context.log.notice(texts::rowErrorPrefix() + productText + "  Error!");
    return roundedQuantityText(totalText);
}

std::string lentValueToWrite(RecountContext& context, const WarehousePass& pass, const db::Value& product,
                             const db::Value& total) {
    context.progress.advanceGauge(Gauge::Product);
    if (!product)
        throw RecountError("A lent total in view \"" + db::utf8FromBig5(pass.viewName) + "\" has no product id");
    // The total is written as read, unrounded; a null total is empty text, which the
    // server refuses.
    const std::string totalText = total.value_or("");
    context.log.line(texts::productLabel() + *product + texts::quantityLabel() + totalText);
    return totalText;
}

} // namespace vornel::recount
