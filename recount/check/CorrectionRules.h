#pragma once

#include "db/SqlConnection.h"
#include "db/Value.h"
#include "recount/numbers/Quantity.h"
#include "recount/sql/MovementSources.h"
#include "recount/sql/ViewBuilder.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a correction leaves in each value it may write, worked out without writing: the
// rules the drift check and the balance explanation share, so they never go out of step.
// The correction writes the roll-ups and the standard cost set-based, in SQL
// (sql/RollUpStatements.h); RollUpRulesAgree in tests/batch/DriftCheckTest.cpp holds the
// two forms to each other.
namespace vornel::recount {

// A quantity as a NUMERIC(15,3) column stores it; null stays null.
using Amount = std::optional<Quantity>;
inline constexpr int kQuantityScale = 3;
inline const Quantity kZeroQuantity(0, kQuantityScale);

// Decimal text as the column stores it when given it; null or unreadable text gives null.
Amount amountFromText(std::string_view text);
Amount amount(const db::Value& value);
db::Value amountText(const Amount& value);
// `recomputed` minus `stored`; null when either is null.
db::Value difference(const Amount& recomputed, const Amount& stored);

// One warehouse's totals per product (by id key) as a pass sums its view, read from the
// same sources: a product is listed when the view holds a row of it.
using Totals = std::map<std::string, db::Value>;
Totals warehouseTotals(const db::SqlConnection::QueryFn& query,
                       const std::vector<MovementSource>& sources, const ViewScope& scope);

// What a pass leaves in a balance row, given the product's total in its sums (none when
// the sums do not list the product: the row keeps what it holds). Products that keep no
// stock ('N') are zeroed after the passes.
// The on-hand pass writes the total rounded to three decimals.
Amount onHandAfterPasses(const Amount& stored, const std::optional<db::Value>& total, bool noStock);
// The lent pass writes the total as read (a null total would fail the write).
Amount lentAfterPasses(const Amount& stored, const std::optional<db::Value>& total, bool noStock);

// One balance row of a product as the passes leave it.
struct RowAfterPasses {
    std::string stockId;
    Amount now, before, lend;
};

// A product master's totals after a roll-up.
struct RolledUp {
    Amount now = kZeroQuantity, before = kZeroQuantity, lend = kZeroQuantity;
};

// Adds one balance row to a product's roll-up `times` times; a null value adds 0.
void addToRollUp(RolledUp& totals, const RowAfterPasses& row, int times = 1);
// The totals a roll-up writes: a product that keeps no stock has NOW_QTY and LEND_QTY 0
// (BEFORE_QTY is summed all the same).
RolledUp keepingNoStockAtZero(RolledUp totals, bool noStock);

// The roll-ups below: the correction writes them in sql/RollUpStatements.h
// (kOnHandTotalDifferences, kLendTotalDifferences, oneProductDifference, the no-stock zeroing).

// Which balance rows the all-products roll-up adds: per listed warehouse ("/" included),
// the first of each product's rows there, once for each time the warehouse is listed.
// Shown the rows one at a time; it remembers the rows it has counted, so a reader that
// goes warehouse by warehouse starts a new one for each.
class ListedRollUpRows {
public:
    explicit ListedRollUpRows(const std::vector<std::string>& listed);
    // How often the row of `product` in `stockId` adds to the product's totals.
    int timesAdded(const std::string& product, const std::string& stockId);

private:
    std::map<std::string, int> listings_;                  // by warehouse key
    std::set<std::pair<std::string, std::string>> added_; // product key, warehouse key
};

// The single-product roll-up: every balance row of the product counts, its warehouse
// listed or not.
RolledUp oneProductRollUp(const std::vector<RowAfterPasses>& rows, bool noStock);
// The all-products roll-up of one product's rows; a listed warehouse without one adds 0.
RolledUp listedRollUp(const std::vector<RowAfterPasses>& rows, const std::vector<std::string>& listed,
                      bool noStock);

// The STD_COST a correction writes: for a product that keeps no stock and is costed from
// its bill of materials (MS 'Y'), the sum of its PD_BOM amounts (null with no lines);
// none when it leaves the cost alone. The correction writes it in sql/RollUpStatements.h
// (standardCost).
std::optional<Amount> standardCostAfter(bool noStock, bool costedFromBom, const Amount& billSum);

} // namespace vornel::recount
