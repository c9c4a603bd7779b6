#include "recount/run/PassTotals.h"

#include "db/ReadSnapshot.h"
#include "recount/run/RecountView.h"
#include "recount/sql/SqlText.h"

namespace vornel::recount {

PassTotals readSourceTotals(RecountContext& context, const WarehousePass& pass, const char* column,
                            const std::vector<MovementSource>& sources, TotalsRead read) {
    const BoundQuery sums = totalsWithBalances(sources, viewScope(context, pass), column,
                                               context.log.logsEveryProduct() ? TotalsRead::Every : read);
    PassTotals totals;
    db::ReadSnapshot snapshot(context.db.connection());
    totals.rows = snapshot.query(db::joinLines(sums.lines), sums.params);
    if (totals.rows.rowCount() > 0)
        totals.stored = BalanceSnapshot(context.catalogue, column, snapshot.queryFunction(), totals.rows);
    snapshot.end();
    return totals;
}

PassTotals readViewTotals(RecountContext& context, const WarehousePass& pass, const char* column) {
    const BoundQuery sums = totalsPerProduct({sqlIdentifier(catalogueViewName(pass))}, viewScope(context, pass));
    PassTotals totals;
    db::ReadSnapshot snapshot(context.db.connection());
    totals.rows = snapshot.query(db::joinLines(sums.lines), sums.params);
    if (totals.rows.rowCount() > 0)
        totals.stored = BalanceSnapshot(context, pass, column, snapshot.queryFunction());
    snapshot.end();
    return totals;
}

} // namespace vornel::recount
