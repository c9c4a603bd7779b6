#include "recount/RecountPass.h"

#include "recount/FailurePlace.h"
#include "recount/JournaledWrite.h"
#include "recount/SqlText.h"
#include "recount/Statements.h"

#include "db/TextCodec.h"

#include <chrono>

namespace vornel::recount {

std::string catalogueViewName(const RecountContext& context) {
    return db::utf8FromBig5(context.state.currentViewName);
}

void dropRecountView(RecountContext& context) {
    auto& query = context.db.statements();
    std::string name = catalogueViewName(context);
    query.openQuery({sql::kViewLookup}, {name});
    if (!query.fieldIsNull(0)) query.run({"DROP VIEW " + sqlIdentifier(name)});
}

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

BalanceSnapshot readViewTotals(RecountContext& context, const char* column) {
    BoundQuery sums =
        totalsPerProduct({sqlIdentifier(catalogueViewName(context))}, currentScope(context));

    context.window.pause(std::chrono::milliseconds(500));
    auto& list = context.db.viewTotals();
    list.close();
    list.setCommandText(std::move(sums.lines));
    BalanceSnapshot stored;
    context.db.connection().readOnly([&](const db::SqlConnection::QueryFn& snapshot) {
        list.open(sums.params, snapshot);
        if (list.recordCount() > 0) stored = BalanceSnapshot(context, column, snapshot);
    });
    return stored;
}

void writeBalance(RecountContext& context, const BalanceWrite& write, const std::string& product,
                  const char* column, const char* replace, const char* add) {
    if (write.kind == BalanceWrite::Kind::None) return;
    const char* statement = write.kind == BalanceWrite::Kind::Add ? add : replace;
    at("product '" + db::utf8FromBig5(product) + "'", [&] {
        journaledRowWrite(context, statement, {write.value, product, context.state.currentStockId},
                          "STORE_QTY", {column});
    });
}

} // namespace vornel::recount
