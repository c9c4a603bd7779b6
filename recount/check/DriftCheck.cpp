#include "recount/check/DriftCheck.h"
#include "recount/numbers/IdKey.h"

#include "recount/sql/MovementSources.h"
#include "recount/numbers/NumberText.h"
#include "recount/sql/SplitReturnProbe.h"
#include "recount/sql/Statements.h"
#include "recount/numbers/StoredForm.h"
#include "recount/sql/ViewBuilder.h"
#include "recount/sql/Warehouses.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace vornel::recount {
namespace {

// A quantity as a NUMERIC(15,3) column stores it; null stays null.
using Amount = std::optional<Quantity>;
constexpr int kScale = 3;
const Quantity kZero(0, kScale);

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

using Totals = std::map<std::string, db::Value>; // by product key

struct Snapshot {
    std::optional<std::string> target;
    std::vector<std::string> warehouses; // listed, in list order
    std::set<std::string> recounted;     // keys of listed warehouses without "/"
    std::vector<Balance> balances;
    std::vector<Product> products;
    std::map<std::string, Totals> onHand, lent; // by warehouse key
    std::map<std::string, Amount> bomCost;      // by product key
};

// Decimal text as the column stores it when given it; null or unreadable text gives null.
Amount amountFromText(std::string_view text) { return storedQuantity(text, kScale); }
Amount amount(const db::Value& v) { return v ? amountFromText(*v) : std::nullopt; }

// One warehouse's totals per product, from the same sources the passes put in their views.
Totals warehouseTotals(const db::SqlConnection::QueryFn& query,
                       const std::vector<MovementSource>& sources, const ViewScope& scope) {
    BoundQuery sums = movementTotals(sources, scope);
    db::ResultSet rows = query(db::joinLines(sums.lines), sums.params);
    Totals totals;
    // A total without a product id has no balance row of its own to be compared with.
    for (size_t r = 0; r < rows.rowCount(); ++r)
        if (rows.at(r, 0)) totals[key(*rows.at(r, 0))] = rows.at(r, 1);
    return totals;
}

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
        // The roll-up's subquery expects one row per product and warehouse.
        for (size_t i = 0; i < s.balances.size(); ++i)
            firstRow_.emplace(std::pair(key(s.balances[i].product), key(s.balances[i].stockId)), i);
    }

    DriftReport run() {
        // Per balance row, then the roll-ups over the rewritten rows.
        std::vector<std::pair<Amount, Amount>> rewritten; // now, lend
        for (const Balance& b : s_.balances) {
            Amount now = newNow(b), lend = newLend(b);
            rewritten.emplace_back(now, lend);
            bool differs = compare(b.product, b.stockId, "NOW_QTY", b.now, now);
            differs |= compare(b.product, b.stockId, "LEND_QTY", b.lend, lend);
            countRow(differs);
            ++report_.balanceRowsCompared;
        }
        for (const Product& p : s_.products) {
            Totals3 t = s_.target ? oneProductTotals(rewritten) : listedTotals(p, rewritten);
            bool differs = compare(p.id, std::nullopt, "NOW_QTY", p.now, p.noStock ? kZero : t.now);
            differs |= compare(p.id, std::nullopt, "BEFORE_QTY", p.before, t.before);
            differs |= compare(p.id, std::nullopt, "LEND_QTY", p.lend, p.noStock ? kZero : t.lend);
            if (p.noStock && p.costedFromBom) {
                auto cost = s_.bomCost.find(key(p.id));
                differs |= compare(p.id, std::nullopt, "STD_COST", p.stdCost,
                                   cost == s_.bomCost.end() ? std::nullopt : cost->second);
            }
            countRow(differs);
            ++report_.productRowsCompared;
        }
        orderDrifts(report_.drifts);
        return std::move(report_);
    }

private:
    struct Totals3 {
        Amount now = kZero, before = kZero, lend = kZero;
    };

    bool isNoStock(const std::string& product) const {
        auto it = noStock_.find(key(product));
        return it != noStock_.end() && it->second;
    }

    // The on-hand pass writes the rounded total; 'N' products are zeroed afterwards.
    Amount newNow(const Balance& b) const {
        if (isNoStock(b.product)) return kZero;
        if (auto total = recountedTotal(s_.onHand, b))
            return amountFromText(roundedQuantityText(total->value_or("")));
        return b.now;
    }

    // The lent pass writes the total as read: a null total would fail the write. Products
    // with no lending lines keep what they hold.
    Amount newLend(const Balance& b) const {
        if (isNoStock(b.product)) return kZero;
        if (auto total = recountedTotal(s_.lent, b)) return amount(*total);
        return b.lend;
    }

    std::optional<db::Value> recountedTotal(const std::map<std::string, Totals>& sums,
                                            const Balance& b) const {
        auto warehouse = sums.find(key(b.stockId));
        if (warehouse == sums.end()) return std::nullopt;
        auto total = warehouse->second.find(key(b.product));
        if (total == warehouse->second.end()) return std::nullopt;
        return total->second;
    }

    // All-products roll-up: one balance per listed warehouse ("/" included), missing or
    // null as 0.
    Totals3 listedTotals(const Product& p,
                         const std::vector<std::pair<Amount, Amount>>& rewritten) const {
        Totals3 t;
        for (const std::string& stockId : s_.warehouses) {
            auto row = firstRow_.find(std::pair(key(p.id), key(stockId)));
            if (row == firstRow_.end()) continue;
            addRow(t, row->second, rewritten);
        }
        return t;
    }

    // Single-product roll-up: every balance row of the product, listed warehouse or not.
    Totals3 oneProductTotals(const std::vector<std::pair<Amount, Amount>>& rewritten) const {
        Totals3 t;
        for (size_t i = 0; i < s_.balances.size(); ++i) addRow(t, i, rewritten);
        return t;
    }

    // Adds balance row `i` as the passes leave it; a null value adds 0.
    void addRow(Totals3& t, size_t i,
                const std::vector<std::pair<Amount, Amount>>& rewritten) const {
        t.now = *t.now + rewritten[i].first.value_or(kZero);
        t.before = *t.before + s_.balances[i].before.value_or(kZero);
        t.lend = *t.lend + rewritten[i].second.value_or(kZero);
    }

    static db::Value text(const Amount& m) { return m ? db::Value(m->text()) : std::nullopt; }

    bool compare(const std::string& product, const std::optional<std::string>& stockId,
                 const char* column, const Amount& stored, const Amount& recomputed) {
        if (stored == recomputed) return false;
        db::Value difference =
            stored && recomputed ? text(*recomputed - *stored) : db::Value(std::nullopt);
        report_.drifts.push_back({product, stockId, column, text(stored), text(recomputed),
                                  std::move(difference)});
        return true;
    }

    void countRow(bool differs) {
        if (differs) ++report_.rowsDiffering;
    }

    const Snapshot& s_;
    std::map<std::string, bool> noStock_;
    std::map<std::pair<std::string, std::string>, size_t> firstRow_;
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
