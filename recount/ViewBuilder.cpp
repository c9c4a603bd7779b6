#include "recount/ViewBuilder.h"

#include "recount/SqlText.h"
#include "recount/Texts.h"

namespace vornel::recount {
namespace {

db::Lines viewDefinition(const std::string& viewName, const char* columns,
                         const std::vector<MovementSource>& sources, const ViewScope& scope,
                         bool withFlag) {
    db::Lines lines;
    lines.push_back("CREATE VIEW " + sqlIdentifier(viewName) + " " + columns + " AS");
    for (size_t i = 0; i < sources.size(); ++i)
        lines.push_back((i ? "UNION ALL " : "") + sourceSelect(sources[i], scope, withFlag));
    return lines;
}

} // namespace

std::string sourceSelect(const MovementSource& source, const ViewScope& scope, bool withFlag) {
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
    if (source.dateColumn)
        sql += " AND " + std::string(source.dateColumn) + " >= " + sqlLiteral(scope.cutOffDate);
    if (source.skipEmptyProduct) sql += " AND " + std::string(source.productColumn) + " <> ''";
    if (scope.product)
        sql += " AND " + std::string(source.productColumn) + " = " + sqlLiteral(*scope.product);
    if (!source.openingBalance)
        sql += " GROUP BY " + std::string(source.productColumn) + ", " + source.stockColumn;
    return sql;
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
