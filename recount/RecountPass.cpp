/*
 * Holds the stages of a recount pass: preparing the view, reading totals and stored balances in
 * one snapshot, and writing balances in groups. Stages run through attempt, which hands a failure
 * back as a value so that the pass decides whether to go on. Balance writes collect in a
 * BalanceWrites queue and reach the database when a group is full or when writeRows flushes the
 * rest.
 */
#include "recount/RecountPass.h"

#include "recount/FailurePlace.h"
#include "recount/JournaledWrite.h"
#include "recount/KeptView.h"
#include "recount/SqlText.h"
#include "recount/Statements.h"

#include "db/TextCodec.h"

#include <chrono>

namespace vornel::recount {

std::string catalogueViewName(const RecountContext& context) {
    return db::utf8FromBig5(context.state.currentViewName);
}

// The lookup binds the name as a parameter, but DROP VIEW needs it in the statement text, hence
// sqlIdentifier there.
void dropRecountView(RecountContext& context) {
    db::SqlConnection& connection = context.db.connection();
    std::string name = catalogueViewName(context);
    if (connection.execute(sql::kViewLookup, {name}, 1).firstValue())
        connection.execute("DROP VIEW " + sqlIdentifier(name));
}

// The two failures travel apart: a failed drop goes into `failures` and the create is tried all
// the same, while a failed create is returned. Null means the view is ready.
std::exception_ptr prepareView(RecountContext& context, const db::Lines& definition,
                               StageFailures& failures) {
    const std::string name = catalogueViewName(context);
    // A view that already matches the definition is kept, with neither a drop nor a create.
    if (viewIsCurrent(context, name, definition)) return nullptr;
    failures.add(attempt(context, "dropping", [&] { dropRecountView(context); }));
    return attempt(context, "creating", [&] { createStampedView(context, name, definition); });
}

// Whatever the stage throws is caught, after `at` has added the place, such as: writing from view
// "X". Null means success.
std::exception_ptr attempt(const RecountContext& context, const char* what,
                           const std::function<void()>& stage) {
    try {
        at(std::string(what) + " view \"" + catalogueViewName(context) + "\"", stage);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

ViewScope currentScope(const RecountContext& context) {
    ViewScope scope{context.state.currentStockId, context.state.cutOffDate, std::nullopt};
    if (context.singleProductMode()) scope.product = context.state.targetProduct;
    return scope;
}

// With `viewSources` the query is built from those sources and the balances are taken from its own
// rows; with null it sums over the current view and the balances are read separately, in the same
// snapshot.
ViewTotals readViewTotals(RecountContext& context, const char* column,
                          const std::vector<MovementSource>* viewSources) {
    const bool withBalances = viewSources != nullptr;
    BoundQuery sums =
        withBalances
            ? totalsWithBalances(*viewSources, currentScope(context), column)
            : totalsPerProduct({sqlIdentifier(catalogueViewName(context))}, currentScope(context));

    context.window.pause(std::chrono::milliseconds(500));
    ViewTotals totals;
    context.db.connection().readOnly([&](const db::SqlConnection::QueryFn& snapshot) {
        totals.rows = snapshot(db::joinLines(sums.lines), sums.params);
        // Without totals there is nothing to compare, so `stored` stays as constructed.
        if (totals.rows.rowCount() == 0) return;
        totals.stored = withBalances ? BalanceSnapshot(column, snapshot, totals.rows)
                                     : BalanceSnapshot(context, column, snapshot);
    });
    return totals;
}

namespace {

// Balance writes per transaction: 50 keyed updates and one commit hold a row for a few
// milliseconds, far below what a till may wait, also on a busy machine (groups of 200 made
// tills wait up to 150 ms there).
constexpr size_t kBalanceWritesPerTransaction = 50;

} // namespace

BalanceWrites::BalanceWrites(RecountContext& context, const char* column, const char* replace,
                             const char* add)
    : context_(context), column_(column), replace_(replace), add_(add) {}

// Queues a write, or drops it when none is needed. With 120 writes, groups go out at the 50th and
// the 100th, and the last 20 wait for a flush by the caller.
void BalanceWrites::add(const BalanceWrite& write, const std::string& product) {
    if (write.kind == BalanceWrite::Kind::None) return;
    Pending pending{write.kind == BalanceWrite::Kind::Add ? add_ : replace_, write.value, product};
    pending_.push_back(std::move(pending));
    if (pending_.size() >= kBalanceWritesPerTransaction) flush();
}

void BalanceWrites::flush() {
    if (pending_.empty()) return;
    std::vector<Pending> group;
    // The queue is emptied before anything is written, so a flush after a failure cannot send the
    // same group again.
    group.swap(pending_);
    // A single write skips the group attempt, since writeOne does the same work and names the
    // product if it fails.
    if (group.size() > 1) {
        std::vector<std::pair<std::string, db::Params>> writes;
        for (const Pending& p : group)
            writes.emplace_back(p.statement, db::Params{p.value, p.product, context_.state.currentStockId});
        try {
            journaledRowWrites(context_.db, context_.journal, writes, "STORE_QTY", {column_});
            return;
        } catch (const db::DbError& e) {
            // Retries spent, or the program is stopping: nothing more to try.
            if (e.isConcurrencyConflict() || context_.db.connection().cancelled()) throw;
        }
    }
    // Reached for a lone write or after a group failed for another reason: writing one by one lets
    // the good rows ahead of the bad one through and names the product that fails.
    for (const Pending& p : group) writeOne(p);
}

// Runs `rows` and then flushes what it queued. If a row fails, the writes queued before it are
// still sent, and then the row's own failure is raised.
void writeRows(BalanceWrites& writes, const std::function<void()>& rows) {
    try {
        rows();
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        try {
            writes.flush();
        } catch (...) {
            // The row's failure is the cause; a write behind it that fails too adds nothing.
        }
        std::rethrow_exception(failure);
    }
    // Outside the catch above, so a failure of this last flush does reach the caller.
    writes.flush();
}

// The id is converted to UTF-8 for the message only; the statement gets the original bytes. Values
// are bound in the order value, product, warehouse, as in the grouped writes.
void BalanceWrites::writeOne(const Pending& write) {
    at("product '" + db::utf8FromBig5(write.product) + "'", [&] {
        journaledRowWrite(context_, write.statement,
                          {write.value, write.product, context_.state.currentStockId}, "STORE_QTY",
                          {column_});
    });
}

} // namespace vornel::recount
