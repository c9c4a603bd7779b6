/*
 * Builds the SQL that turns movement tables into quantities per product and warehouse.
 * sourceSelect writes the branch of one source, movementUnion joins the branches, and the result
 * becomes either a CREATE VIEW statement or a derived table that totalsPerProduct sums. Inside the
 * branches the scope's values are literals; the outer sum binds them as parameters.
 */
#include "recount/ViewBuilder.h"

#include "recount/SqlText.h"
#include "recount/Texts.h"

#include <stdexcept>

namespace vornel::recount {
namespace {

// The column list must have as many names as the branches have columns, so `withFlag` and
// `columns` have to change together.
db::Lines viewDefinition(const std::string& viewName, const char* columns,
                         const std::vector<MovementSource>& sources, const ViewScope& scope,
                         bool withFlag) {
    db::Lines lines = movementUnion(sources, scope, withFlag);
    lines.insert(lines.begin(), "CREATE VIEW " + sqlIdentifier(viewName) + " " + columns + " AS");
    return lines;
}

} // namespace

// For summed columns A and B with sign -1 the quantity reads CAST(SUM(A + B) * -1 AS DOUBLE
// PRECISION). An opening balance is taken row by row instead: no SUM, sign, cast or GROUP BY.
std::string sourceSelect(const MovementSource& source, const ViewScope& scope, bool withFlag,
                         DateTest dateTest) {
    std::string quantity;
    for (const char* column : source.summedColumns)
        quantity += (quantity.empty() ? "" : " + ") + std::string(column);
    if (!source.openingBalance) {
        quantity = "SUM(" + quantity + ")";
        if (source.sign < 0) quantity += " * -1";
        quantity = "CAST(" + quantity + " AS DOUBLE PRECISION)";
    }
    std::string sql = "SELECT " + std::string(source.productColumn) + ", " + source.stockColumn +
                      ", " + quantity;
    if (withFlag)
        sql += ", CAST(" + sqlLiteral(texts::big5(source.flag)) + " AS VARCHAR(10))";
    sql += " FROM " + std::string(source.table) + " WHERE " + source.stockColumn + " = " +
           sqlLiteral(scope.stockId);
    // The concatenation makes the date column an expression, which keeps Firebird from using an
    // ordinary index on it.
    if (source.dateColumn)
        sql += " AND " + std::string(source.dateColumn) +
               (dateTest == DateTest::Scanned ? " || ''" : "") + " >= " + sqlLiteral(scope.cutOffDate);
    if (source.skipEmptyProduct) sql += " AND " + std::string(source.productColumn) + " <> ''";
    if (scope.product)
        sql += " AND " + std::string(source.productColumn) + " = " + sqlLiteral(*scope.product);
    // Needed with the SUM above, as the product and warehouse columns are selected beside it.
    if (!source.openingBalance)
        sql += " GROUP BY " + std::string(source.productColumn) + ", " + source.stockColumn;
    return sql;
}

// UNION ALL keeps equal rows: two sources with the same product and quantity must both count.
db::Lines movementUnion(const std::vector<MovementSource>& sources, const ViewScope& scope,
                        bool withFlag, DateTest dateTest) {
    db::Lines lines;
    for (size_t i = 0; i < sources.size(); ++i)
        lines.push_back((i ? "UNION ALL " : "") + sourceSelect(sources[i], scope, withFlag, dateTest));
    return lines;
}

// `relation` is a view's name or a bracketed derived table with the columns PROD_ID, STOCK_ID and
// QTY. The text is wrapped around its first and last lines, which may be the same line; an empty
// list has neither and is refused.
BoundQuery totalsPerProduct(db::Lines relation, const ViewScope& scope) {
    if (relation.empty()) throw std::invalid_argument("no relation to sum");
    // The warehouse is bound first and the product second, in the order of the question marks.
    BoundQuery query{std::move(relation), {scope.stockId}};
    query.lines.front().insert(0, "SELECT PROD_ID, SUM(QTY) AS QTY FROM ");
    query.lines.back() += " WHERE STOCK_ID = ?";
    if (scope.product) {
        query.lines.push_back(" AND PROD_ID = ?");
        query.params.push_back(scope.product);
    }
    query.lines.push_back(" GROUP BY PROD_ID");
    return query;
}

// Gives the sums without creating a view. The flag is left out because MOVEMENTS names three
// columns.
BoundQuery movementTotals(const std::vector<MovementSource>& sources, const ViewScope& scope) {
    db::Lines table = movementUnion(sources, scope, false, DateTest::Scanned);
    table.insert(table.begin(), "(");
    table.push_back(") AS MOVEMENTS (PROD_ID, STOCK_ID, QTY)");
    return totalsPerProduct(std::move(table), scope);
}

db::Lines onHandViewDefinition(const std::string& viewName, const ViewScope& scope,
                               int splitReturnFlag) {
    return viewDefinition(viewName, "(PROD_ID, STOCK_ID, QTY, FLAG)",
                          onHandSources(splitReturnFlag), scope, true);
}

db::Lines lentViewDefinition(const std::string& viewName, const ViewScope& scope) {
    return viewDefinition(viewName, "(PROD_ID, STOCK_ID, QTY)", lentSources(), scope, false);
}

} // namespace vornel::recount
