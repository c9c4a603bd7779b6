/*
 * Recounts stock balances and product totals row by row. correctEveryRow() cleans up scrap, then
 * runs the lent half and the on-hand half. In each, recountEachWarehouse() is given a pass that
 * remakes a view, reads its totals and writes them one row at a time; a roll-up then builds the
 * product totals from the warehouse balances, so it has to follow the passes. Failures inside a
 * pass are gathered and raised at its end.
 */
#include "bench/EveryRowCorrection.h"

#include "bench/EveryRowStatements.h"

#include "db/TextCodec.h"
#include "recount/CorrectionClaim.h"
#include "recount/FailurePlace.h"
#include "recount/run/RecountView.h"
#include "recount/run/WarehousePasses.h"
#include "recount/run/RollUps.h"
#include "recount/run/ScrapCleanUp.h"
#include "recount/sql/BalanceStatements.h"
#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/RollUpStatements.h"
#include "recount/sql/SqlText.h"
#include "recount/Texts.h"
#include "recount/run/WarehouseLoop.h"

#include <chrono>

namespace vornel::bench {
namespace {

using recount::RecountContext;
namespace texts = recount::texts;

void run(RecountContext& context, const std::string& statement, const db::Params& params = {}) {
    context.db.connection().execute(statement, params);
}

// Drops the current view and makes it again, whatever it holds; the create's failure is
// returned, the drop's goes to `failures`.
std::exception_ptr remakeView(RecountContext& context, const recount::WarehousePass& pass,
                              const db::Lines& definition, recount::StageFailures& failures) {
    try {
        recount::dropRecountView(context, pass);
    } catch (...) {
        failures.add(recount::failureAt(recount::viewStepPlace(pass, "dropping")));
    }
    try {
        run(context, db::joinLines(definition));
    } catch (...) {
        return recount::failureAt(recount::viewStepPlace(pass, "creating"));
    }
    // Null says only that the create worked; a failed drop shows up in failures alone.
    return nullptr;
}

// Runs a stage of the pass, returning its failure named by the view instead of raising it.
template <typename Stage>
std::exception_ptr failureOf(const recount::WarehousePass& pass, const char* what, Stage stage) {
    try {
        stage();
    } catch (...) {
        return recount::failureAt(recount::viewStepPlace(pass, what));
    }
    return nullptr;
}

// The view's totals.
db::ResultSet viewTotals(RecountContext& context, const recount::WarehousePass& pass) {
    recount::BoundQuery sums = recount::totalsPerProduct(
        {recount::sqlIdentifier(pass.catalogueName)}, recount::ViewScope{pass.stockId, context.scope});
    return context.db.connection().execute(db::joinLines(sums.lines), sums.params);
}

// Writes every row's value with a statement (and commit) of its own.
template <typename Show>
void writeEveryRow(RecountContext& context, const recount::WarehousePass& pass, const db::ResultSet& rows,
                   const std::string& write, Show show) {
    const size_t product = rows.column("PROD_ID"), total = rows.column("QTY");
    for (size_t r = 0; r < rows.rowCount(); ++r) {
        // The pass goes along because the lent rule takes it; the on-hand rule does not, so
        // onHandPass wraps it in a lambda that ignores it.
        std::string value = show(context, pass, rows.at(r, product), rows.at(r, total));
        std::string id = rows.at(r, product).value_or("");
        // The id is bound as it was read and converted from Big5 only for the failure text. Value,
        // product and warehouse must keep the order of the statement's placeholders.
        recount::withPlace("product '" + db::utf8FromBig5(id) + "'",
                    [&] { run(context, write, {value, id, pass.stockId}); });
    }
}

// The unnamed writer only fits the signature the warehouse loop takes; rows go through run()
// instead. Writing is skipped when the view could not be created, as there is then no new view to
// read.
void onHandPass(RecountContext& context, recount::BalanceWriter&, const recount::WarehousePass& pass) {
    recount::StageFailures failures;
    std::exception_ptr stopped = remakeView(
        context, pass,
        recount::onHandViewDefinition(pass.catalogueName, recount::ViewScope{pass.stockId, context.scope},
                                      context.splitReturns),
        failures);
    if (!stopped) stopped = failureOf(pass, "writing from", [&] {
        db::ResultSet rows = viewTotals(context, pass);
        if (rows.rowCount() == 0) return;
        context.progress.setGaugeMax(recount::Gauge::Product, static_cast<int>(rows.rowCount()));
        context.progress.setGaugeValue(recount::Gauge::Product, 0);
        writeEveryRow(context, pass, rows, recount::kWriteNowQty,
                      [](RecountContext& c, const recount::WarehousePass&, const db::Value& product,
                         const db::Value& total) { return recount::onHandValueToWrite(c, product, total); });
    });
    failures.add(stopped);
    // Raised last, so a failed drop is reported without keeping the rows from being written.
    failures.raiseIfAny();
}

// Differs from onHandPass in two ways: the writing stage is tried even when the view was not
// created, so both failures can be gathered, and the gauge maximum is set before the empty check,
// so an empty view sets it to 0.
void lentPass(RecountContext& context, recount::BalanceWriter&, const recount::WarehousePass& pass) {
    recount::StageFailures failures;
    failures.add(remakeView(
        context, pass,
        recount::lentViewDefinition(pass.catalogueName, recount::ViewScope{pass.stockId, context.scope}),
        failures));
    failures.add(failureOf(pass, "writing from", [&] {
        db::ResultSet rows = viewTotals(context, pass);
        context.progress.setGaugeMax(recount::Gauge::Product, static_cast<int>(rows.rowCount()));
        if (rows.rowCount() == 0) return;
        context.progress.setGaugeValue(recount::Gauge::Product, 0);
        writeEveryRow(context, pass, rows, recount::kWriteLendQty, recount::lentValueToWrite);
    }));
    failures.raiseIfAny();
}

// Adds each listed warehouse's balance to the product totals, one statement per column
// and warehouse; ids with "/" count like all others.
void addEveryWarehouse(RecountContext& context, std::initializer_list<const char*> statements) {
    // Each statement adds to what the totals already hold, so the caller must zero them first. A
    // product with 5 in one warehouse and 3 in another goes 0, 5, 8; a second run without zeroing
    // would end at 16. Four warehouses and two statements make eight updates, each over the whole
    // PRODUCT table.
    const db::ResultSet list = recount::readWarehouseList(context);
    const size_t idColumn = list.column("STOCK_ID");
    for (size_t row = 0; row < list.rowCount(); ++row)
        for (const char* statement : statements) run(context, statement, {list.at(row, idColumn)});
}

void rollUpLent(RecountContext& context) {
    recount::BalanceWriter writer(context.db);
    if (context.scope.singleProduct()) {
        context.log.line(texts::kOneProductLentTotalLine);
        if (recount::targetKeepsNoStock(context)) recount::zeroTargetLent(context, writer);
        else run(context, every_row_sql::kSumOneProductLendQty, {context.scope.productId()});
    } else {
        run(context, every_row_sql::kZeroProductLendQty);
        addEveryWarehouse(context, {every_row_sql::kAddWarehouseLendQty});
        // The adding does not leave out products that keep no stock. If one holds 4 in a
        // warehouse, its total has reached 4 by now, so both the balance and the total have to be
        // set to 0.
        run(context, every_row_sql::kZeroNoStockLendQty);
        run(context, every_row_sql::kZeroNoStockProductLendQty);
    }
    context.log.line(texts::stageDone());
}

void rollUpOnHand(RecountContext& context) {
    recount::BalanceWriter writer(context.db);
    auto& log = context.log;
    if (context.scope.singleProduct()) {
        const db::Params target{context.scope.productId()};
        log.line(texts::kOneProductOnHandTotalLine);
        if (recount::targetKeepsNoStock(context)) recount::zeroTargetOnHand(context, writer);
        else run(context, every_row_sql::kSumOneProductNowQty, target);
        log.line(texts::kOneProductBeforeTotalLine);
        // BEFORE_QTY is summed and written back whether or not the product keeps stock.
        db::Value before =
            context.db.connection().execute(every_row_sql::kSumOneProductBeforeQty, target, 1).firstValue();
        run(context, every_row_sql::kWriteOneProductBeforeQty, {before.value_or(""), context.scope.productId()});
        log.line(texts::kOneProductRollUpEndLine);
    } else {
        log.line(texts::kZeroTotalsLine);
        run(context, every_row_sql::kZeroProductTotals);
        log.line(texts::kAddWarehousesLine);
        addEveryWarehouse(context, {every_row_sql::kAddWarehouseNowQty, every_row_sql::kAddWarehouseBeforeQty});
        log.line(texts::kZeroNoStockBalancesLine);
        // Only NOW_QTY is zeroed for products that keep no stock; their BEFORE_QTY total keeps the
        // sum just added.
        run(context, every_row_sql::kZeroNoStockNowQty);
        log.line(texts::kZeroNoStockTotalsLine);
        run(context, every_row_sql::kZeroNoStockProductNowQty);
        log.line(texts::kStandardCostLine);
        // Sent once for the whole catalogue; the one-product branch has no such step.
        run(context, recount::updateText(recount::standardCost(recount::CostedProducts::NoStock)));
    }
    log.line(texts::stageDone());
}

// For kind "lent" and product A01 this gives: lent roll-up, product 'A01'. A whole-catalogue run
// names no product.
std::string rollUpPlace(const RecountContext& context, const char* kind) {
    std::string place = std::string(kind) + " roll-up";
    if (context.scope.singleProduct())
        place += ", product '" + db::utf8FromBig5(context.scope.productId()) + "'";
    return place;
}

void lent(RecountContext& context) {
    context.progress.beginStage(recount::Stage::LentPasses);
    // Its passes write row by row themselves; the writer is the loop's, unused.
    recount::BalanceWriter unused(context.db);
    recount::recountEachWarehouse(context, unused, recount::kLentViewPrefix, lentPass, "lent pass");
    context.log.line(texts::pleaseWait());
    context.progress.beginStage(recount::Stage::LentRollUp);
    recount::withPlace(rollUpPlace(context, "lent"), [&] { rollUpLent(context); });
}

} // namespace

void correctEveryRow(RecountContext& context) {
    // Lives until the function returns, so it spans the clean-up, both halves and their roll-ups.
    recount::CorrectionClaim claim(context.db.connection());
    context.progress.beginStage(recount::Stage::ScrapCleanUp);
    recount::withPlace("scrap clean-up", [&] { recount::deleteProductlessScrap(context.db, nullptr); });
    // The lent half, roll-up included, ends before the on-hand half begins; an exception here
    // means the on-hand passes never start.
    lent(context);
    context.progress.beginStage(recount::Stage::OnHandPasses);
    recount::BalanceWriter unused(context.db);
    recount::recountEachWarehouse(context, unused, recount::kOnHandViewPrefix, onHandPass, "on-hand pass");
    context.log.line(texts::pleaseWait());
    context.progress.beginStage(recount::Stage::OnHandRollUp);
    recount::withPlace(rollUpPlace(context, "on-hand"), [&] { rollUpOnHand(context); });
}

} // namespace vornel::bench
