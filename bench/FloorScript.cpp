/*
 * Writes a correction of the stock balances as a plain list of SQL statements and measures how
 * long they take in one transaction. Building the list only reads from the database: it asks how
 * returns are stored and which warehouses there are. The order of the list matters, because
 * product totals are summed from the balances that earlier statements have put right. The helpers
 * only compose text; the column names they are given go into it as they are, so callers pass fixed
 * names.
 */
#include "bench/FloorScript.h"

#include "bench/Commands.h"
#include "bench/Options.h"

#include "recount/sql/BalanceStatements.h"
#include "recount/sql/MovementSources.h"
#include "recount/sql/RollUpStatements.h"
#include "recount/sql/SplitReturnProbe.h"
#include "recount/sql/SqlText.h"
#include "recount/sql/ViewBuilder.h"
#include "recount/sql/Warehouses.h"

#include <iostream>

namespace vornel::bench {
namespace {

using recount::sqlLiteral;

// The warehouse's totals of `sources` merged into `column` where they differ; `value`
// turns the total T.QTY into what the column gets, as the correction writes it.
std::string mergeTotals(const std::vector<recount::MovementSource>& sources,
                        const std::string& stockId, const char* column, const std::string& value) {
    // Limits the union to one warehouse but to no particular products, so one statement covers the
    // whole warehouse.
    recount::ViewScope scope{stockId, recount::RunScope::allProducts()};
    std::string sql = "MERGE INTO STORE_QTY S USING (SELECT PROD_ID, SUM(QTY) AS QTY FROM (";
    for (const std::string& line : recount::movementUnion(sources, scope, false)) sql += line + "\n";
    // Only balances that already exist are updated; nothing is inserted. IS DISTINCT FROM compares
    // nulls as values: a null balance against 0 is updated, null against null is left alone, and
    // rows that already agree are not written.
    sql += ") AS M (PROD_ID, STOCK_ID, QTY) GROUP BY PROD_ID) T ON S.PROD_ID = T.PROD_ID AND S.STOCK_ID = " +
           sqlLiteral(stockId) + " WHEN MATCHED AND S." + column + " IS DISTINCT FROM " + value +
           " THEN UPDATE SET " + column + " = " + value;
    return sql;
}

// A product total of the listed warehouses' balances, merged where it differs.
std::string mergeProductTotal(const char* column, bool noStockToo) {
    // The subquery starts from PRODUCT and joins the sums from the left, so a product without
    // balances gets a total of 0 instead of dropping out. Balances of 4 and 6 in two warehouses
    // give 10. The join with STOCK_ITEM leaves out balances whose warehouse is not in that table.
    std::string c(column);
    return "MERGE INTO PRODUCT P USING (SELECT P2.PROD_ID, COALESCE(T.TOTAL, 0) AS TOTAL FROM PRODUCT P2 "
           "LEFT JOIN (SELECT S.PROD_ID, SUM(S." + c + ") AS TOTAL FROM STORE_QTY S JOIN STOCK_ITEM I "
           "ON I.STOCK_ID = S.STOCK_ID GROUP BY S.PROD_ID) T ON T.PROD_ID = P2.PROD_ID" +
           (noStockToo ? std::string() : " WHERE " + recount::keepsStock("P2.")) +
           ") D ON P.PROD_ID = D.PROD_ID WHEN MATCHED AND P." + c +
           " IS DISTINCT FROM D.TOTAL THEN UPDATE SET " + c + " = D.TOTAL";
}

// Skips balances that are already 0, while a null one is set to 0.
std::string zeroNoStockBalances(const std::string& column) {
    return "UPDATE STORE_QTY SET " + column + " = 0 WHERE PROD_ID IN (SELECT PROD_ID FROM PRODUCT "
           "WHERE " + recount::keepsNoStock() + ") AND " + column + " IS DISTINCT FROM 0";
}

} // namespace

std::vector<std::string> floorScript(db::SqlConnection& connection) {
    // The probe hands over its own SQL and only wants to know whether it finds a row.
    const bool split = recount::returnsAreSplit([&](std::string_view sql) {
        return connection.execute(sql, {}, 1).rowCount() > 0;
    });
    std::vector<std::string> warehouses;
    db::ResultSet list = connection.execute(recount::kWarehouseList);
    // Warehouses without an id, and those isRecounted turns down, get no statements of their own.
    for (size_t r = 0; r < list.rowCount(); ++r)
        if (list.at(r, 0) && recount::isRecounted(*list.at(r, 0))) warehouses.push_back(*list.at(r, 0));

    // The columns are NUMERIC(15,3), as the benchmark's schema makes them.
    const std::string lent = "CAST(T.QTY AS NUMERIC(15,3))";
    // A null total becomes 0 on hand, while the lent value above stays null. The cast brings the
    // total to the column's three decimals before the comparison, so a sum of 2.0004 does not
    // count as different from a stored 2.000.
    const std::string onHand = "CAST(COALESCE(T.QTY, 0) AS NUMERIC(15,3))";
    std::vector<std::string> script{recount::kDeleteProductlessScrap};
    for (const std::string& w : warehouses)
        script.push_back(mergeTotals(recount::lentSources(), w, "LEND_QTY", lent));
    // The roll-up follows the warehouses' merges because it sums their results. It passes over
    // products that keep no stock; the two statements after it set those to zero.
    script.push_back(mergeProductTotal("LEND_QTY", false));
    script.push_back(recount::updateText(recount::zeroNoStockTotals(recount::column::kLendQty)));
    script.push_back(zeroNoStockBalances("LEND_QTY"));
    for (const std::string& w : warehouses)
        script.push_back(mergeTotals(recount::onHandSources(split), w, "NOW_QTY", onHand));
    script.push_back(mergeProductTotal("NOW_QTY", false));
    // Unlike the other two totals, this one also takes in the products that keep no stock. It must
    // come before their on-hand balances are zeroed below, or it would sum zeros for them.
    script.push_back(mergeProductTotal("BEFORE_QTY", true));
    script.push_back(recount::updateText(recount::zeroNoStockTotals(recount::column::kNowQty)));
    script.push_back(zeroNoStockBalances("NOW_QTY"));
    script.push_back(recount::updateText(recount::standardCost(recount::CostedProducts::NoStockChanged)));
    // With three warehouses the list has 15 statements: three for each of the two merges and nine
    // that do not depend on the warehouses.
    return script;
}

FloorRun runFloorScript(const std::filesystem::path& definitionFile) {
    db::SqlConnection connection(definitionFile);
    connection.open();
    std::vector<std::string> script = floorScript(connection);
    FloorRun run;
    // The clock starts once the connection is open and the script built, and stops when the
    // transaction call has returned. A statement that throws ends the function without a result.
    auto start = std::chrono::steady_clock::now();
    run.started = start;
    connection.transaction([&](const db::SqlConnection::QueryFn& query) {
        for (const std::string& statement : script) query(statement, {});
    });
    run.wall = std::chrono::steady_clock::now() - start;
    run.statements = script.size();
    return run;
}

// Prints one name and value on each line, the time in whole nanoseconds.
int floorCommand(const std::vector<std::string>& args) {
    Options options(args, {});
    FloorRun run = runFloorScript(options.required("definition"));
    std::cout << "wall_ns " << run.wall.count() << "\nstatements " << run.statements << "\n";
    return 0;
}

} // namespace vornel::bench
