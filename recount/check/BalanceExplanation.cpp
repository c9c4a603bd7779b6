/*
 * Explains one product's balances by working out in memory what a correction would leave and
 * setting it beside the stored values. Reading gathers the product, the warehouse list and the
 * balance rows, then totals the movement sources per recounted warehouse, applies the pass rules
 * to each balance row and rolls the rows up into product totals. The steps share the lists held in
 * Reading, so their order matters. Warehouse and product ids are matched through idKey rather than
 * by their raw text.
 */
#include "recount/check/BalanceExplanation.h"

#include "recount/WarehouseWalk.h"

#include "recount/check/CorrectionRules.h"
#include "recount/check/DisplayNames.h"
#include "recount/check/StoredValues.h"
#include "recount/numbers/IdKey.h"
#include "recount/sql/CheckStatements.h"
#include "recount/sql/RollUpStatements.h"
#include "recount/sql/SplitReturnProbe.h"
#include "recount/sql/ViewBuilder.h"
#include "recount/sql/Warehouses.h"

#include <map>
#include <set>

namespace vornel::recount {
namespace {

using QueryFn = db::SqlConnection::QueryFn;

struct Balance {
    std::string stockId;
    Amount before, now, lend;
};

// Per source (in order), the product's lines per warehouse key.
using LinesByWarehouse = std::vector<std::map<std::string, SourceLines>>;

// Adds a map for each source even when it has no lines, so that result[i] belongs to sources[i].
// The entries point into `sources`, which must therefore outlive the explanation.
LinesByWarehouse readSourceLines(const QueryFn& query, const std::vector<MovementSource>& sources,
                                 const std::string& product) {
    LinesByWarehouse result;
    for (const MovementSource& source : sources) {
        BoundQuery lines = sourceLinesPerWarehouse(source, product);
        db::ResultSet rows = query(db::joinLines(lines.lines), lines.params);
        auto& byWarehouse = result.emplace_back();
        for (size_t r = 0; r < rows.rowCount(); ++r)
            if (rows.at(r, 0))
                byWarehouse[idKey(*rows.at(r, 0))] = {&source, std::stoll(rows.at(r, 1).value_or("0")),
                                                      rows.at(r, 2), rows.at(r, 3)};
    }
    return result;
}

// A source without lines in the warehouse still gets an entry with count 0, so the result has one
// entry per source in their order.
std::vector<SourceLines> linesIn(const std::string& stockId, const std::vector<MovementSource>& sources,
                                 const LinesByWarehouse& read) {
    std::vector<SourceLines> lines;
    for (size_t i = 0; i < sources.size(); ++i) {
        auto found = read[i].find(idKey(stockId));
        lines.push_back(found == read[i].end() ? SourceLines{&sources[i], 0, {}, {}} : found->second);
    }
    return lines;
}

// An empty outer optional means that the product has no total here, which differs from a total
// found with a null value.
std::optional<db::Value> totalOf(const Totals& totals, const std::string& product) {
    auto found = totals.find(idKey(product));
    if (found == totals.end()) return std::nullopt;
    return found->second;
}

Recomputed recomputed(const Amount& stored, const Amount& after) {
    return {amountText(stored), amountText(after), difference(after, stored)};
}

// The one-product result comes with its difference from the stored value, the full correction's
// result as text only.
ProductTotal productTotal(const Amount& stored, const Amount& oneProduct, const Amount& full) {
    return {recomputed(stored, oneProduct), amountText(full)};
}

// Serves one call of read(), which moves the explanation out and leaves the lists filled. It keeps
// references to the query, product and warehouse, so it must not outlive them.
class Reading {
public:
    Reading(db::SqlConnection& connection, const QueryFn& query, RunProgress& progress, const std::string& product,
            const std::optional<std::string>& warehouse)
        : connection_(connection), query_(query), progress_(progress), product_(product),
          scope_(RunScope::oneProduct(product)), warehouse_(warehouse) {}

    BalanceExplanation read() {
        db::ResultSet productRow = query_(checkedProducts(scope_), scope_.productParams());
        // An unknown product ends here with productFound not set and nothing else read.
        if (productRow.rowCount() == 0) return std::move(explanation_);
        explanation_.productFound = true;
        explanation_.product = productRow.at(0, 0).value_or("");
        explanation_.stockQty = productRow.at(0, 1);
        explanation_.ms = productRow.at(0, 2);
        // Both flags are needed further down: the pass rules and roll-ups take noStock, the
        // standard cost takes both.
        explanation_.noStock = hasNoStockFlag(explanation_.stockQty);
        explanation_.costedFromBom = hasCostedFromBillFlag(explanation_.ms);
        explanation_.productName = readProductName(query_, explanation_.product);

        db::ResultSet stock = query_(kWarehouseList, {});
        for (size_t r = 0; r < stock.rowCount(); ++r)
            if (stock.at(r, 0)) listed_.push_back({*stock.at(r, 0), stock.at(r, 1).value_or("")});
        if (warehouse_) {
            // A warehouse asked for must be on the list. If it isn't, the product's own details
            // are returned without balances or totals.
            explanation_.warehouseFound = false;
            for (const auto& [id, name] : listed_) explanation_.warehouseFound |= idKey(id) == idKey(*warehouse_);
            if (!explanation_.warehouseFound) return std::move(explanation_);
        }

        progress_.beginStage(Stage::CheckSums);
        // Must come before recount(), which picks the on-hand sources by this answer.
        explanation_.splitReturns =
            returnsAreSplit([&](std::string_view sql) { return query_(sql, {}).rowCount() > 0; });
        // recount() walks the balance rows read here and fills rows_, from which rollUp() makes
        // the totals.
        readBalances();
        recount();
        progress_.beginStage(Stage::CheckStoredValues);
        rollUp(productRow);
        return std::move(explanation_);
    }

private:
    void readBalances() {
        // The qualified name reaches the namespace's function, which this method would otherwise
        // hide. The asked-for warehouse is not passed on, because the product totals need the rows
        // of the other warehouses too.
        recount::readBalances(query_, {std::nullopt, scope_},
                              [&](const StoredBalance& b) { balances_.push_back({b.stockId, b.before, b.now, b.lend}); });
    }

    // Per recounted warehouse: the sources' lines and the pass's totals, read as the
    // check reads them; what the passes leave in each balance row, in every warehouse.
    void recount() {
        const auto& onHand = onHandSources(explanation_.splitReturns);
        const LinesByWarehouse onHandLines = readSourceLines(query_, onHand, product_);
        const LinesByWarehouse lentLines = readSourceLines(query_, lentSources(), product_);
        // Holds the on-hand and lent totals by warehouse key. Only recounted warehouses get an
        // entry, so a key's presence later tells whether the passes touch that warehouse.
        std::map<std::string, std::pair<std::optional<db::Value>, std::optional<db::Value>>> totals;
        std::vector<std::string> ids;
        for (const auto& listed : listed_) ids.push_back(listed.first);
        // Takes the connection besides the query so that a stop request can cancel it.
        WarehouseWalk walk(progress_, connection_, ids);
        for (const auto& [id, name] : listed_) {
            walk.enter(id, id + ":" + name);
            const bool wanted = !warehouse_ || idKey(id) == idKey(*warehouse_);
            if (!isRecounted(id)) {
                // Listed but passed over: shown without sources or totals, and with no entry in
                // `totals`.
                if (wanted) explanation_.warehouses.push_back({id, name, true, false, 0, {}, {}});
                continue;
            }
            const ViewScope scope{id, scope_};
            // Creates the entry even if the product has no movements, so the warehouse still
            // counts as recounted.
            auto& [onHandTotal, lentTotal] = totals[idKey(id)];
            onHandTotal = totalOf(warehouseTotals(query_, onHand, scope), product_);
            lentTotal = totalOf(warehouseTotals(query_, lentSources(), scope), product_);
            // Warehouses not asked for are left out of the report only after their totals are
            // read, since the roll-up needs them.
            if (!wanted) continue;
            explanation_.warehouses.push_back({id, name, true, true, 0,
                                               {linesIn(id, onHand, onHandLines), onHandTotal, {}},
                                               {linesIn(id, lentSources(), lentLines), lentTotal, {}}});
        }
        // A correction writes in warehouses the list does not name too (a product that keeps
        // no stock is zeroed everywhere).
        if (!warehouse_) {
            // Several balance rows in one unlisted warehouse give a single entry.
            std::set<std::string> unlisted;
            for (const Balance& b : balances_)
                if (!isListed(b.stockId) && unlisted.insert(idKey(b.stockId)).second)
                    explanation_.warehouses.push_back({b.stockId, "", false, false, 0, {}, {}});
        }

        for (const Balance& b : balances_) {
            auto total = totals.find(idKey(b.stockId));
            // Without an entry the pass rules get no total, as for an unlisted warehouse or one
            // passed over.
            const bool recounted = total != totals.end();
            const bool noStock = explanation_.noStock;
            // The opening balance is carried over as stored; only the on-hand and lent quantities
            // go through the pass rules.
            RowAfterPasses row{b.stockId,
                               onHandAfterPasses(b.now, recounted ? total->second.first : std::nullopt, noStock),
                               b.before,
                               lentAfterPasses(b.lend, recounted ? total->second.second : std::nullopt, noStock)};
            explanation_.balanceRows.push_back({b.stockId, isListed(b.stockId), recounted, amountText(row.now),
                                                amountText(row.before), amountText(row.lend)});
            // The counter rises only for a matching warehouse. With two rows in one warehouse it
            // ends at 2, while the values shown are those of the first row.
            for (WarehouseExplanation& w : explanation_.warehouses)
                if (idKey(w.stockId) == idKey(b.stockId) && w.balanceRows++ == 0) {
                    w.onHand.value = recomputed(b.now, row.now);
                    w.lent.value = recomputed(b.lend, row.lend);
                }
            // Moved last, because the lines above still read the row.
            rows_.push_back(std::move(row));
        }
        // Without a balance row: what the pass would write, had it a row to write to.
        for (WarehouseExplanation& w : explanation_.warehouses)
            if (w.balanceRows == 0) {
                // There is no stored amount to start from, so the rule gets an empty one and only
                // the recomputed text is filled in.
                w.onHand.value.recomputed = amountText(onHandAfterPasses({}, w.onHand.total, explanation_.noStock));
                w.lent.value.recomputed = amountText(lentAfterPasses({}, w.lent.total, explanation_.noStock));
            }
    }

    // Columns 3 to 6 of the product row are read as on hand, opening balance, lent and standard
    // cost, so this depends on the column order of checkedProducts.
    void rollUp(const db::ResultSet& productRow) {
        std::vector<std::string> listedIds;
        for (const auto& [id, name] : listed_) listedIds.push_back(id);
        // Both roll-ups start from the same rows after the passes; only the full one is given the
        // warehouse list, so the two can differ.
        const RolledUp one = oneProductRollUp(rows_, explanation_.noStock);
        const RolledUp full = listedRollUp(rows_, listedIds, explanation_.noStock);
        explanation_.now = productTotal(amount(productRow.at(0, 3)), one.now, full.now);
        explanation_.before = productTotal(amount(productRow.at(0, 4)), one.before, full.before);
        explanation_.lend = productTotal(amount(productRow.at(0, 5)), one.lend, full.lend);

        db::ResultSet bill = query_(billCosts(scope_), scope_.productParams());
        Amount billSum;
        // Without a bill row the sum stays empty and the number of lines is left as it was.
        if (bill.rowCount() > 0) {
            billSum = amount(bill.at(0, 1));
            explanation_.billLines = std::stoll(bill.at(0, 2).value_or("0"));
        }
        // No result from the rule leaves stdCost unset, which keeps "not recalculated" apart from
        // a cost of 0.
        if (auto cost = standardCostAfter(explanation_.noStock, explanation_.costedFromBom, billSum))
            explanation_.stdCost = recomputed(amount(productRow.at(0, 6)), *cost);
    }

    bool isListed(const std::string& stockId) const {
        for (const auto& [id, name] : listed_)
            if (idKey(id) == idKey(stockId)) return true;
        return false;
    }

    db::SqlConnection& connection_;
    // Statements go through this function rather than the connection, so that they run inside the
    // read-only call of explainBalance.
    const QueryFn& query_;
    RunProgress& progress_;
    const std::string& product_;
    // What the explanation reads: the product alone, as its single-product correction does.
    const RunScope scope_;
    const std::optional<std::string>& warehouse_;
    BalanceExplanation explanation_;
    std::vector<std::pair<std::string, std::string>> listed_; // id, name
    std::vector<Balance> balances_;
    std::vector<RowAfterPasses> rows_;
};

} // namespace

// `progress` may be null: a local RunProgress then takes the calls. The whole reading happens
// inside one readOnly call, and an exception from it, such as after a stop, leaves the caller
// without a partial explanation.
BalanceExplanation explainBalance(db::SqlConnection& connection, const std::string& product,
                                  const std::optional<std::string>& warehouse, RunProgress* progress) {
    RunProgress unseen;
    BalanceExplanation explanation;
    connection.readOnly([&](const QueryFn& query) {
        explanation = Reading(connection, query, progress ? *progress : unseen, product, warehouse).read();
    });
    return explanation;
}

} // namespace vornel::recount
