#include "recount/check/DriftCheck.h"

#include "recount/check/CorrectionRules.h"
#include "recount/numbers/IdKey.h"
#include "recount/sql/MovementSources.h"
#include "recount/sql/SplitReturnProbe.h"
#include "recount/sql/Statements.h"
#include "recount/sql/ViewBuilder.h"
#include "recount/sql/Warehouses.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace vornel::recount {
namespace {

std::string key(std::string_view id) { return idKey(id); }

struct Balance {
    std::string product, stockId;
    Amount before, now, lend;
};

struct Product {
    std::string id;
    bool noStock = false;   // STOCK_QTY 'N'
    bool costedFromBom = false; // MS 'Y'
    Amount now, before, lend, stdCost;
};

struct Snapshot {
    std::optional<std::string> target;
    std::vector<std::string> warehouses; // listed, in list order
    std::set<std::string> recounted;     // keys of listed warehouses without "/"
    std::vector<Balance> balances;
    std::vector<Product> products;
    std::map<std::string, Totals> onHand, lent; // by warehouse key
    std::map<std::string, Amount> bomCost;      // by product key
};

Snapshot readSnapshot(const db::SqlConnection::QueryFn& query,
                      const std::optional<std::string>& target, CheckProgress* progress) {
    Snapshot s;
    s.target = target;
    const bool splitReturns =
        returnsAreSplit([&](std::string_view sql) { return query(sql, {}).rowCount() > 0; });
    db::Params byTarget;
    if (target) byTarget.push_back(target);

    db::ResultSet stock = query(sql::kWarehouseList, {});
    for (size_t r = 0; r < stock.rowCount(); ++r) {
        if (!stock.at(r, 0)) continue;
        const std::string& id = *stock.at(r, 0);
        if (progress)
            progress->warehouse(static_cast<int>(r + 1), static_cast<int>(stock.rowCount()),
                                id + ":" + stock.at(r, 1).value_or(""));
        s.warehouses.push_back(id);
        if (!isRecounted(id)) continue;
        s.recounted.insert(key(id));
        ViewScope scope{id, target};
        s.onHand[key(id)] = warehouseTotals(query, onHandSources(splitReturns), scope);
        s.lent[key(id)] = warehouseTotals(query, lentSources(), scope);
    }

    if (progress) progress->readingStoredValues();
    db::ResultSet balances = query(sql::checkedBalances(target.has_value()), byTarget);
    for (size_t r = 0; r < balances.rowCount(); ++r) {
        // A row without both ids is matched by no statement of a correction.
        if (!balances.at(r, 0) || !balances.at(r, 1)) continue;
        s.balances.push_back({*balances.at(r, 0), *balances.at(r, 1), amount(balances.at(r, 2)),
                              amount(balances.at(r, 3)), amount(balances.at(r, 4))});
    }

    db::ResultSet products = query(sql::checkedProducts(target.has_value()), byTarget);
    for (size_t r = 0; r < products.rowCount(); ++r)
        s.products.push_back({*products.at(r, 0), products.at(r, 1) == db::Value("N"),
                              products.at(r, 2) == db::Value("Y"), amount(products.at(r, 3)),
                              amount(products.at(r, 4)), amount(products.at(r, 5)),
                              amount(products.at(r, 6))});

    db::ResultSet bom = query(sql::billCosts(target.has_value()), byTarget);
    for (size_t r = 0; r < bom.rowCount(); ++r)
        if (bom.at(r, 0)) s.bomCost[key(*bom.at(r, 0))] = amount(bom.at(r, 1));
    return s;
}

// Works out the values a correction leaves and collects those that differ.
class Recomputation {
public:
    explicit Recomputation(const Snapshot& s) : s_(s) {
        for (const Product& p : s.products) noStock_[key(p.id)] = p.noStock;
    }

    DriftReport run() {
        // Per balance row, then the roll-ups over the rewritten rows.
        std::map<std::string, std::vector<RowAfterPasses>> rewritten; // by product key
        for (const Balance& b : s_.balances) {
            const bool noStock = isNoStock(b.product);
            RowAfterPasses row{b.stockId, onHandAfterPasses(b.now, recountedTotal(s_.onHand, b), noStock),
                               b.before, lentAfterPasses(b.lend, recountedTotal(s_.lent, b), noStock)};
            bool differs = compare(b.product, b.stockId, "NOW_QTY", b.now, row.now);
            differs |= compare(b.product, b.stockId, "LEND_QTY", b.lend, row.lend);
            rewritten[key(b.product)].push_back(std::move(row));
            countRow(differs);
            ++report_.balanceRowsCompared;
        }
        static const std::vector<RowAfterPasses> kNoRows;
        for (const Product& p : s_.products) {
            auto rows = rewritten.find(key(p.id));
            const auto& productRows = rows == rewritten.end() ? kNoRows : rows->second;
            RolledUp t = s_.target ? oneProductRollUp(productRows, p.noStock)
                                   : listedRollUp(productRows, s_.warehouses, p.noStock);
            bool differs = compare(p.id, std::nullopt, "NOW_QTY", p.now, t.now);
            differs |= compare(p.id, std::nullopt, "BEFORE_QTY", p.before, t.before);
            differs |= compare(p.id, std::nullopt, "LEND_QTY", p.lend, t.lend);
            auto bill = s_.bomCost.find(key(p.id));
            if (auto cost = standardCostAfter(p.noStock, p.costedFromBom,
                                              bill == s_.bomCost.end() ? std::nullopt : bill->second))
                differs |= compare(p.id, std::nullopt, "STD_COST", p.stdCost, *cost);
            countRow(differs);
            ++report_.productRowsCompared;
        }
        orderDrifts(report_.drifts);
        return std::move(report_);
    }

private:
    bool isNoStock(const std::string& product) const {
        auto it = noStock_.find(key(product));
        return it != noStock_.end() && it->second;
    }

    std::optional<db::Value> recountedTotal(const std::map<std::string, Totals>& sums,
                                            const Balance& b) const {
        auto warehouse = sums.find(key(b.stockId));
        if (warehouse == sums.end()) return std::nullopt;
        auto total = warehouse->second.find(key(b.product));
        if (total == warehouse->second.end()) return std::nullopt;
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

    const Snapshot& s_;
    std::map<std::string, bool> noStock_;
    DriftReport report_;
};

} // namespace

void orderDrifts(std::vector<Drift>& drifts) {
    static const std::vector<std::string> order{"NOW_QTY", "BEFORE_QTY", "LEND_QTY", "STD_COST"};
    auto rank = [](const Drift& d) {
        return std::tuple(d.product, !d.stockId.has_value(), d.stockId.value_or(""),
                          std::find(order.begin(), order.end(), d.column) - order.begin());
    };
    std::stable_sort(drifts.begin(), drifts.end(), [&](const Drift& a, const Drift& b) { return rank(a) < rank(b); });
}

DriftReport checkDrift(db::SqlConnection& connection, const std::optional<std::string>& product,
                       CheckProgress* progress) {
    Snapshot snapshot;
    connection.readOnly([&](const db::SqlConnection::QueryFn& query) {
        snapshot = readSnapshot(query, product, progress);
    });
    return Recomputation(snapshot).run();
}

} // namespace vornel::recount
