/*
 * Turns movement sources into SQL that adds up quantities per product in one warehouse.
 * sourceSelect writes one source's branch; movementUnion strings branches together, and the result
 * becomes the body of a CREATE VIEW or a derived table that totalsPerProduct sums.
 * totalsWithBalances calls sourceSelect itself, because it adds columns to each branch. Branches
 * carry their values as literals while the outer queries bind theirs, so params must follow the
 * order of the ? in the text.
 */
#include "recount/sql/ViewBuilder.h"

#include "recount/sql/SqlText.h"
#include "recount/Texts.h"

#include <stdexcept>

namespace vornel::recount {
namespace {

// `columns` must agree with `withFlag`: four names with the flag, three without. The scope goes in
// as literals because a view definition takes no bound parameters.
db::Lines viewDefinition(const std::string& viewName, const char* columns,
                         const std::vector<MovementSource>& sources, const ViewScope& scope,
                         bool withFlag) {
    db::Lines lines = movementUnion(sources, scope, withFlag);
    lines.insert(lines.begin(), "CREATE VIEW " + sqlIdentifier(viewName) + " " + columns + " AS");
    return lines;
}

} // namespace

std::string sourceSelect(const MovementSource& source, const ViewScope& scope, bool withFlag,
                         DateTest dateTest, const std::string& moreColumns) {
    std::string quantity = summedTerms(source);
    // An opening balance is taken row by row, with neither sum nor sign applied. The GROUP BY
    // below follows the same test, since bare columns beside an aggregate must be grouped. For
    // another source with sign -1 and terms X this gives CAST(SUM(X) * -1 AS DOUBLE PRECISION).
    if (!source.openingBalance) {
        quantity = "SUM(" + quantity + ")";
        if (source.sign < 0) quantity += " * -1";
        quantity = "CAST(" + quantity + " AS DOUBLE PRECISION)";
    }
    std::string sql = "SELECT " + std::string(source.productColumn) + ", " + source.stockColumn +
                      ", " + quantity;
    if (withFlag)
        sql += ", CAST(" + sqlLiteral(texts::big5(source.flag)) + " AS VARCHAR(10))";
    sql += moreColumns;
    sql += " FROM " + std::string(source.table) + " WHERE " + source.stockColumn + " = " +
           sqlLiteral(scope.stockId);
    // A null date stays null with '' appended, so both forms of the test leave out the same
    // undated rows.
    if (source.dateColumn)
        sql += " AND " + std::string(source.dateColumn) +
               (dateTest == DateTest::Scanned ? " || ''" : "") + " >= " + sqlLiteral(kCutOffDate);
    if (source.skipEmptyProduct) sql += " AND " + std::string(source.productColumn) + " <> ''";
    if (scope.run.singleProduct())
        sql += " AND " + std::string(source.productColumn) + " = " + sqlLiteral(scope.run.productId());
    if (!source.openingBalance)
        sql += " GROUP BY " + std::string(source.productColumn) + ", " + source.stockColumn;
    return sql;
}

db::Lines movementUnion(const std::vector<MovementSource>& sources, const ViewScope& scope,
                        bool withFlag, DateTest dateTest) {
    db::Lines lines;
    for (size_t i = 0; i < sources.size(); ++i)
        lines.push_back((i ? "UNION ALL " : "") + sourceSelect(sources[i], scope, withFlag, dateTest));
    return lines;
}

BoundQuery totalsPerProduct(db::Lines relation, const ViewScope& scope) {
    // front() and back() need at least one line. For a view's name both edits fall on that same
    // line; for a derived table the select goes before its opening bracket and the condition after
    // its alias.
    if (relation.empty()) throw std::invalid_argument("no relation to sum");
    BoundQuery query{std::move(relation), {scope.stockId}};
    query.lines.front().insert(0, "SELECT PROD_ID, SUM(QTY) AS QTY FROM ");
    query.lines.back() += " WHERE STOCK_ID = ?";
    if (scope.run.singleProduct()) {
        query.lines.push_back(" AND PROD_ID = ?");
        query.params.push_back(scope.run.productId());
    }
    query.lines.push_back(" GROUP BY PROD_ID");
    return query;
}

BoundQuery movementTotals(const std::vector<MovementSource>& sources, const ViewScope& scope) {
    db::Lines table = movementUnion(sources, scope, false, DateTest::Scanned);
    table.insert(table.begin(), "(");
    // The alias names the branches' columns by position, and totalsPerProduct relies on these
    // names, so the flag column has to be off.
    table.push_back(") AS MOVEMENTS (PROD_ID, STOCK_ID, QTY)");
    return totalsPerProduct(std::move(table), scope);
}

BoundQuery totalsWithBalances(const std::vector<MovementSource>& sources, const ViewScope& scope,
                              const char* column, TotalsRead read) {
    // Each row carries the stored value of `column` (balance rows only), whether it is a
    // balance row, and whether it counts as a movement: a product is listed when it has a
    // movement, as in the view; a balance row alone (lent) only brings its value.
    const std::string stored(column);
    db::Lines lines{"SELECT PROD_ID, SUM(QTY) AS QTY, MIN(STORED) AS LEAST, MAX(STORED) AS MOST, "
                    "SUM(BALANCE_ROW) AS BALANCE_ROWS, COUNT(STORED) AS STORED_VALUES FROM ("};
    bool balancesRead = false;
    for (const MovementSource& source : sources) {
        // The stored value, the balance-row mark and the movement mark must come in this order, as
        // the outer alias names them by position.
        std::string more = source.openingBalance ? ", " + stored + ", 1, 1" : ", NULL, 0, 1";
        balancesRead = balancesRead || source.openingBalance;
        lines.push_back((lines.size() > 1 ? "UNION ALL " : "") +
                        sourceSelect(source, scope, false, DateTest::Scanned, more));
    }
    // Added only when no branch has brought the balances, as one balance row would otherwise count
    // twice in BALANCE_ROWS. SUM skips its null quantity, and its movement mark 0 cannot get a
    // product listed.
    if (!balancesRead) {
        std::string balances = "UNION ALL SELECT PROD_ID, STOCK_ID, NULL, " + stored +
                               ", 1, 0 FROM STORE_QTY WHERE STOCK_ID = " + sqlLiteral(scope.stockId);
        if (scope.run.singleProduct()) balances += " AND PROD_ID = " + sqlLiteral(scope.run.productId());
        lines.push_back(balances);
    }
    lines.push_back(") AS MOVEMENTS (PROD_ID, STOCK_ID, QTY, STORED, BALANCE_ROW, MOVEMENT) "
                    "WHERE STOCK_ID = ?");
    BoundQuery query{std::move(lines), {scope.stockId}};
    if (scope.run.singleProduct()) {
        query.lines.push_back(" AND PROD_ID = ?");
        query.params.push_back(scope.run.productId());
    }
    query.lines.push_back(" GROUP BY PROD_ID HAVING SUM(MOVEMENT) > 0");
    // Only a single stored value can be what a write would leave; duplicates and missing
    // values always come.
    const char* single = " AND NOT (SUM(QTY) IS NOT NULL AND SUM(BALANCE_ROW) = 1 AND COUNT(STORED) = 1";
    // For a missing total or stored value the null and count tests are false rather than unknown,
    // so NOT keeps the product; a comparison with null alone would drop it. Movements 5 and -2
    // with one stored 3 are left out, with a stored 4 they are kept. Once rounded, a total of
    // 3.0003 against 3 is left out and 3.0005 is kept.
    if (read == TotalsRead::Changing)
        query.lines.push_back(std::string(single) + " AND SUM(QTY) = MIN(STORED))");
    else if (read == TotalsRead::ChangingOnceRounded)
        query.lines.push_back(std::string(single) +
                              " AND MIN(STORED) = ROUND(MIN(STORED), 3) AND ABS(SUM(QTY) - MIN(STORED)) < 0.0004)");
    return query;
}

BoundQuery sourceLinesPerWarehouse(const MovementSource& source, const std::string& product) {
    std::string quantity = "SUM(" + summedTerms(source) + ")";
    if (source.sign < 0) quantity += " * -1";
    const std::string latest = source.dateColumn ? "MAX(" + std::string(source.dateColumn) + ")" : "NULL";
    // Grouped by the warehouse id's text rather than its column: grouping by the column
    // walks the whole warehouse index in order, a sort of the product's lines is cheap.
    BoundQuery query{{"SELECT " + std::string(source.stockColumn) + " || '', COUNT(*), " + quantity + ", " + latest +
                      " FROM " + source.table + " WHERE " + source.productColumn + " = ?"},
                     {product}};
    if (source.dateColumn) {
        // Read through the product's index, not the date's (see DateTest).
        query.lines.back() += " AND " + std::string(source.dateColumn) + " || '' >= ?";
        // The product is already in params, so the date comes second, as its ? does in the text.
        query.params.push_back(std::string(kCutOffDate));
    }
    if (source.skipEmptyProduct) query.lines.back() += " AND " + std::string(source.productColumn) + " <> ''";
    query.lines.back() += " GROUP BY 1";
    return query;
}

db::Lines onHandViewDefinition(const std::string& viewName, const ViewScope& scope,
                               bool splitReturns) {
    return viewDefinition(viewName, "(PROD_ID, STOCK_ID, QTY, FLAG)",
                          onHandSources(splitReturns), scope, true);
}

db::Lines lentViewDefinition(const std::string& viewName, const ViewScope& scope) {
    return viewDefinition(viewName, "(PROD_ID, STOCK_ID, QTY)", lentSources(), scope, false);
}

} // namespace vornel::recount
