/*
 * Holds the stages a warehouse pass is composed of: prepareView first, then readViewTotals, then
 * addBalanceWrite for the rows run by writeRows. View failures travel as exception pointers
 * instead of being thrown, which lets each pass choose what stops it.
 */
#include "recount/run/RecountPass.h"

#include "recount/FailurePlace.h"
#include "recount/run/KeptView.h"
#include "recount/sql/SqlText.h"
#include "recount/sql/BalanceStatements.h"
#include "recount/sql/CatalogueStatements.h"

#include "db/TextCodec.h"

#include <chrono>

namespace vornel::recount {

std::string catalogueViewName(const WarehousePass& pass) { return db::utf8FromBig5(pass.viewName); }

void dropRecountView(RecountContext& context, const WarehousePass& pass) {
    db::SqlConnection& connection = context.db.connection();
    std::string name = catalogueViewName(pass);
    // With no such view no drop is sent, so a warehouse's first run does not fail here.
    if (connection.execute(kViewLookup, {name}, 1).firstValue())
        connection.execute(dropView(name));
}

std::exception_ptr prepareView(RecountContext& context, const WarehousePass& pass,
                               const db::Lines& definition, StageFailures& failures) {
    const std::string name = catalogueViewName(pass);
    if (viewIsCurrent(pass.storedView, definition)) return nullptr;
    // A failed drop is only recorded; the create is tried regardless and reports its own outcome.
    failures.add(attempt(pass, "dropping", [&] { dropRecountView(context, pass); }));
    return attempt(pass, "creating", [&] { createStampedView(context, name, definition); });
}

std::exception_ptr attempt(const WarehousePass& pass, const char* what,
                           const std::function<void()>& stage) {
    try {
        at(std::string(what) + " view \"" + catalogueViewName(pass) + "\"", stage);
    } catch (...) {
        // Catches everything, not just std::exception, so a null result means the stage finished.
        return std::current_exception();
    }
    return nullptr;
}

ViewScope viewScope(const RecountContext& context, const WarehousePass& pass) {
    return {pass.stockId, context.scope.product};
}

ViewTotals readViewTotals(RecountContext& context, const WarehousePass& pass, const char* column,
                          const std::vector<MovementSource>* viewSources, TotalsRead read) {
    // The sources choose the route: with them the rows carry the balances too; without them the
    // sums come from the view and the balances need a second read.
    const bool withBalances = viewSources != nullptr;
    // A log that shows every product needs every row, so it overrides `read`. The view route does
    // not use `read` at all.
    BoundQuery sums =
        withBalances
            ? totalsWithBalances(*viewSources, viewScope(context, pass), column,
                                 context.log.logsEveryProduct() ? TotalsRead::Every : read)
            : totalsPerProduct({sqlIdentifier(catalogueViewName(pass))}, viewScope(context, pass));

    // The pause comes before the transaction opens, so no snapshot is held during the wait.
    context.progress.pause(std::chrono::milliseconds(500));
    ViewTotals totals;
    context.db.connection().readOnly([&](const db::SqlConnection::QueryFn& snapshot) {
        totals.rows = snapshot(db::joinLines(sums.lines), sums.params);
        // Leaves only the lambda; the caller still gets the empty rows, with `stored`
        // default-constructed.
        if (totals.rows.rowCount() == 0) return;
        totals.stored = withBalances ? BalanceSnapshot(context.catalogue, column, snapshot, totals.rows)
                                     : BalanceSnapshot(context, pass, column, snapshot);
    });
    return totals;
}

void addBalanceWrite(BalanceWriter& writer, const WarehousePass& pass, const char* column,
                     const BalanceWrite& write, const std::string& product) {
    if (write.kind == BalanceWrite::Kind::None) return;
    // Both statements take the same parameters in the same order: value, product, warehouse.
    writer.add(write.kind == BalanceWrite::Kind::Add ? addToBalance(column) : replaceBalance(column),
               {write.value, product, pass.stockId}, "product '" + db::utf8FromBig5(product) + "'");
}

void writeRows(BalanceWriter& writer, const std::function<void()>& rows) {
    try {
        rows();
    } catch (...) {
        // Saved before the flush, because a flush that throws has a handler of its own and must
        // not replace the row's failure.
        std::exception_ptr failure = std::current_exception();
        try {
            writer.flush();
        } catch (...) {
            // The row's failure is the cause; a write behind it that fails too adds nothing.
        }
        std::rethrow_exception(failure);
    }
    // Outside the try, so a failure here reaches the caller directly and does not set off a second
    // flush.
    writer.flush();
}

} // namespace vornel::recount
