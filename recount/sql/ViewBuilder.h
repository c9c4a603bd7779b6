#pragma once

#include "db/Value.h"
#include "recount/RunScope.h"
#include "recount/sql/MovementSources.h"

#include <optional>
#include <string>
#include <vector>

namespace vornel::recount {

// The date the views count a document's lines from: before every 'YYYY/MM/DD' date text,
// so that every dated line counts and only lines without a date are left out.
inline constexpr const char* kCutOffDate = "0000/01/01";

// What a recount view is limited to: one warehouse, and the run's products. Texts are
// Big5 bytes.
struct ViewScope {
    std::string stockId;
    RunScope run;
};

// How a branch tests the cut-off date. A cut-off before every date keeps nearly every
// row, so an index on the date only costs: read through it, the server walks the whole
// date index of the table for each warehouse. `Scanned` writes the same test on the
// date's text (`DATE || '' >= ...`), which no index serves; the views keep the plain test.
enum class DateTest { Indexed, Scanned };

// The branch of one source: product, warehouse and signed, grouped quantity of the rows
// in scope; with `flag`, a fourth column naming the movement. Values are literals.
// `moreColumns` (", a, b") follows the quantity (and flag).
std::string sourceSelect(const MovementSource& source, const ViewScope& scope, bool withFlag,
                         DateTest dateTest = DateTest::Indexed,
                         const std::string& moreColumns = std::string());

// The branches of `sources` for the scope, one a line, each after the first led by
// UNION ALL: the body of a recount view and the derived table the drift check sums.
db::Lines movementUnion(const std::vector<MovementSource>& sources, const ViewScope& scope,
                        bool withFlag, DateTest dateTest = DateTest::Indexed);

// A statement and the values it binds.
struct BoundQuery {
    db::Lines lines;
    db::Params params;
};

// The total per product (PROD_ID, QTY) of `relation` in the scope's warehouse, and of the
// scope's product alone in single-product mode. `relation` is a view's name as an
// identifier, or the lines of a derived table with columns PROD_ID, STOCK_ID and QTY.
BoundQuery totalsPerProduct(db::Lines relation, const ViewScope& scope);

// The same totals straight from the sources, as a view of them would give them, read
// without the date index (a pass's sums and the drift check).
BoundQuery movementTotals(const std::vector<MovementSource>& sources, const ViewScope& scope);

// The totals of movementTotals, each with what the scope's warehouse stores in `column`
// for the product, read by the same statement: LEAST, MOST (over its balance rows),
// BALANCE_ROWS and STORED_VALUES (rows, and non-null values). One read gives a pass its
// totals and the balances to compare them with, in one snapshot, and the balances come
// from the rows the opening-balance branch reads anyway.
//
// `read` may leave out, on the server, the products whose one balance row already holds
// what the pass would write: over a slow link every product's row costs its share of
// round trips. The pass still decides every write from the rows it gets.
enum class TotalsRead {
    Every,
    // Leaves out a product whose balance holds exactly its total.
    Changing,
    // Leaves out a product whose balance, on the three-decimal grid, lies closer to its
    // total than 0.0004: rounded to three decimals (or fewer), the total is that value.
    ChangingOnceRounded,
};
BoundQuery totalsWithBalances(const std::vector<MovementSource>& sources, const ViewScope& scope,
                              const char* column, TotalsRead read = TotalsRead::Every);

// The lines of one source for one product (Big5), per warehouse: the source's warehouse
// column, the line count, the signed sum of the summed expression as an exact decimal
// (null when every line gives null) and the latest date (null for the opening balance).
// The same lines as the source's branch of a view limited to the product.
BoundQuery sourceLinesPerWarehouse(const MovementSource& source, const std::string& product);

// CREATE VIEW of the on-hand view (PROD_ID, STOCK_ID, QTY, FLAG), one line per source.
db::Lines onHandViewDefinition(const std::string& viewName, const ViewScope& scope,
                               bool splitReturns);

// CREATE VIEW of the lent view (PROD_ID, STOCK_ID, QTY), one line per source.
db::Lines lentViewDefinition(const std::string& viewName, const ViewScope& scope);

} // namespace vornel::recount
