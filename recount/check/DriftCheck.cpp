#include "recount/check/DriftCheck.h"

#include "recount/WarehouseWalk.h"

#include "recount/check/CorrectionRules.h"
#include "recount/check/StoredValues.h"
#include "recount/numbers/IdKey.h"
#include "recount/sql/CheckStatements.h"
#include "recount/sql/MovementSources.h"
#include "recount/sql/SplitReturnProbe.h"
#include "recount/sql/ViewBuilder.h"
#include "recount/sql/Warehouses.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace vornel::recount {
namespace {

using QueryFn = db::SqlConnection::QueryFn;

std::string key(std::string_view id) { return idKey(id); }

// A pass's totals in one warehouse.
struct PassTotals {
    Totals onHand, lent;
};
using TotalsByWarehouse = std::map<std::string, PassTotals>; // by warehouse key

PassTotals passTotals(const QueryFn& query, bool splitReturns, const ViewScope& scope) {
    return {warehouseTotals(query, onHandSources(splitReturns), scope), warehouseTotals(query, lentSources(), scope)};
}

// Works out the values a correction leaves and collects those that differ: the balance
// rows a part at a time, each compared as it is read, the product master at the end.
// Between the parts it keeps the drift found and one roll-up per product.
class Recomputation {
public:
    Recomputation(const RunScope& scope, std::vector<std::string> listed, std::set<std::string> noStock)
        : scope_(scope), listed_(std::move(listed)), noStock_(std::move(noStock)) {}

    // Compares the balance rows in `scope` with what the passes leave, given the pass
    // totals of their warehouses, and adds them to their products' roll-ups.
    void compareBalances(const QueryFn& query, const BalanceScope& scope, const TotalsByWarehouse& totals) {
        ListedRollUpRows listedRows(listed_);
        readBalances(query, scope, [&](const StoredBalance& b) {
            const bool noStock = noStock_.count(key(b.product)) > 0;
            RowAfterPasses row{b.stockId, onHandAfterPasses(b.now, totalOf(totals, b, &PassTotals::onHand), noStock),
                               b.before, lentAfterPasses(b.lend, totalOf(totals, b, &PassTotals::lent), noStock)};
            bool differs = compare(b.product, b.stockId, "NOW_QTY", b.now, row.now);
            differs |= compare(b.product, b.stockId, "LEND_QTY", b.lend, row.lend);
            countRow(differs);
            ++report_.balanceRowsCompared;
            const int times = scope_.singleProduct() ? 1 : listedRows.timesAdded(b.product, b.stockId);
            if (times > 0) addToRollUp(rolledUp_[key(b.product)], row, times);
        });
    }

    // Compares each product master row with its roll-up and its standard cost.
    void compareProducts(const QueryFn& query) {
        std::map<std::string, Amount> billCost; // by product key
        db::ResultSet billRows = query(billCosts(scope_), scope_.productParams());
        for (size_t r = 0; r < billRows.rowCount(); ++r)
            if (billRows.at(r, 0)) billCost[key(*billRows.at(r, 0))] = amount(billRows.at(r, 1));

        readProducts(query, scope_, [&](const StoredProduct& p) {
            auto rows = rolledUp_.find(key(p.id));
            const RolledUp totals =
                keepingNoStockAtZero(rows == rolledUp_.end() ? RolledUp{} : rows->second, p.noStock);
            bool differs = compare(p.id, std::nullopt, "NOW_QTY", p.now, totals.now);
            differs |= compare(p.id, std::nullopt, "BEFORE_QTY", p.before, totals.before);
            differs |= compare(p.id, std::nullopt, "LEND_QTY", p.lend, totals.lend);
            auto bill = billCost.find(key(p.id));
            if (auto cost = standardCostAfter(p.noStock, p.costedFromBom,
                                              bill == billCost.end() ? std::nullopt : bill->second))
                differs |= compare(p.id, std::nullopt, "STD_COST", p.stdCost, *cost);
            countRow(differs);
            ++report_.productRowsCompared;
        });
    }

    DriftReport finish() {
        orderDrifts(report_.drifts);
        return std::move(report_);
    }

private:
    static std::optional<db::Value> totalOf(const TotalsByWarehouse& totals, const StoredBalance& b,
                                            Totals PassTotals::*pass) {
        auto warehouse = totals.find(key(b.stockId));
        if (warehouse == totals.end()) return std::nullopt;
        const Totals& sums = warehouse->second.*pass;
        auto total = sums.find(key(b.product));
        if (total == sums.end()) return std::nullopt;
        return total->second;
    }

    bool compare(const std::string& product, const std::optional<std::string>& stockId,
                 const char* column, const Amount& stored, const Amount& recomputed) {
        if (stored == recomputed) return false;
        report_.drifts.push_back({product, stockId, column, amountText(stored), amountText(recomputed),
                                  difference(recomputed, stored)});
        return true;
    }

    void countRow(bool differs) {
        if (differs) ++report_.rowsDiffering;
    }

    const RunScope scope_;
    const std::vector<std::string> listed_;     // warehouse ids, in list order
    const std::set<std::string> noStock_;       // product keys
    std::map<std::string, RolledUp> rolledUp_; // by product key
    DriftReport report_;
};

// Reads and compares in one snapshot. Without a target, warehouse by warehouse: its pass
// totals and balance rows, then those of warehouses the list does not name. With one, the
// product's totals in every warehouse and then its rows, few either way.
DriftReport compareInSnapshot(db::SqlConnection& connection, const QueryFn& query,
                              const RunScope& scope, RunProgress& progress) {
    progress.beginStage(Stage::CheckSums);
    const bool splitReturns =
        returnsAreSplit([&](std::string_view sql) { return query(sql, {}).rowCount() > 0; });
    db::ResultSet stock = query(kWarehouseList, {});
    std::vector<std::string> listed;
    for (size_t r = 0; r < stock.rowCount(); ++r)
        if (stock.at(r, 0)) listed.push_back(*stock.at(r, 0));
    Recomputation recomputation(scope, listed, noStockProducts(query));

    TotalsByWarehouse productTotals; // of a single product, in every warehouse
    std::set<std::string> seen; // warehouse keys
    WarehouseWalk walk(progress, connection, listed);
    for (size_t r = 0; r < stock.rowCount(); ++r) {
        if (!stock.at(r, 0)) continue;
        const std::string& id = *stock.at(r, 0);
        walk.enter(id, id + ":" + stock.at(r, 1).value_or(""));
        if (!seen.insert(key(id)).second) continue;
        TotalsByWarehouse totals;
        if (isRecounted(id)) totals[key(id)] = passTotals(query, splitReturns, {id, scope});
        if (scope.singleProduct())
            productTotals.merge(totals);
        else
            recomputation.compareBalances(query, {id, RunScope::allProducts()}, totals);
    }
    if (scope.singleProduct())
        recomputation.compareBalances(query, {std::nullopt, scope}, productTotals);
    else
        for (const std::string& id : unlistedWarehouses(query))
            recomputation.compareBalances(query, {id, RunScope::allProducts()}, {});

    progress.beginStage(Stage::CheckStoredValues);
    recomputation.compareProducts(query);
    return recomputation.finish();
}

} // namespace

void orderDrifts(std::vector<Drift>& drifts) {
    static const std::vector<std::string> order{"NOW_QTY", "BEFORE_QTY", "LEND_QTY", "STD_COST"};
    auto rank = [](const Drift& d) {
        return std::tuple(d.product, !d.stockId.has_value(), d.stockId.value_or(""),
                          std::find(order.begin(), order.end(), d.column) - order.begin());
    };
    std::stable_sort(drifts.begin(), drifts.end(), [&](const Drift& a, const Drift& b) { return rank(a) < rank(b); });
}

DriftReport checkDrift(db::SqlConnection& connection, const RunScope& scope, RunProgress* progress) {
    RunProgress unseen;
    DriftReport report;
    connection.readOnly([&](const QueryFn& query) {
        report = compareInSnapshot(connection, query, scope, progress ? *progress : unseen);
    });
    report.server = connection.serverVersion();
    return report;
}

} // namespace vornel::recount
