/*
 * Pairs a warehouse's totals with its stored balances inside one snapshot, so both describe the
 * same moment. One route takes the balances out of the sum query's own rows; the other reads them
 * with the snapshot's query function after the sums.
 */
#include "recount/run/PassTotals.h"

#include "db/ReadSnapshot.h"

namespace vornel::recount {

PassTotals readTotalsWithBalances(RecountContext& context, const BoundQuery& sums, const char* column) {
    PassTotals totals;
    db::ReadSnapshot snapshot(context.db.connection());
    totals.rows = snapshot.query(db::joinLines(sums.lines), sums.params);
    // Without totals there is nothing to compare, so `stored` stays as default-constructed.
    if (totals.rows.rowCount() > 0)
        totals.stored = BalanceSnapshot(context.catalogue, column, snapshot.queryFunction(), totals.rows);
    snapshot.end();
    return totals;
}

PassTotals readTotalsThenBalances(RecountContext& context, const WarehousePass& pass, const BoundQuery& sums,
                                  const char* column) {
    PassTotals totals;
    db::ReadSnapshot snapshot(context.db.connection());
    totals.rows = snapshot.query(db::joinLines(sums.lines), sums.params);
    if (totals.rows.rowCount() > 0)
        totals.stored = BalanceSnapshot(context, pass, column, snapshot.queryFunction());
    snapshot.end();
    return totals;
}

} // namespace vornel::recount
