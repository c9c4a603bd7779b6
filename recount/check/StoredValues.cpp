#include "recount/check/StoredValues.h"

#include "recount/numbers/IdKey.h"
#include "recount/sql/Statements.h"

namespace vornel::recount {
namespace {

// The flag as the check tests it on the rows it reads: exactly 'N'.
bool keepsNoStock(const db::Value& stockQty) { return stockQty == db::Value("N"); }

} // namespace

void readBalances(const db::SqlConnection::QueryFn& query, const BalanceScope& scope,
                  const std::function<void(const StoredBalance&)>& visit) {
    std::string where;
    db::Params params;
    auto equal = [&](const char* column, const std::optional<std::string>& value) {
        if (!value) return;
        where += std::string(where.empty() ? " WHERE " : " AND ") + column + " = ?";
        params.push_back(value);
    };
    equal("STOCK_ID", scope.stockId);
    equal("PROD_ID", scope.product);
    db::ResultSet rows = query("SELECT PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, LEND_QTY FROM STORE_QTY" + where +
                                   " ORDER BY PROD_ID, STOCK_ID",
                               params);
    for (size_t r = 0; r < rows.rowCount(); ++r)
        if (rows.at(r, 0) && rows.at(r, 1))
            visit({*rows.at(r, 0), *rows.at(r, 1), amount(rows.at(r, 2)), amount(rows.at(r, 3)),
                   amount(rows.at(r, 4))});
}

void readProducts(const db::SqlConnection::QueryFn& query, const std::optional<std::string>& product,
                  const std::function<void(const StoredProduct&)>& visit) {
    // Pages follow the primary key: each starts after the last id of the one before.
    constexpr size_t kPage = 10000;
    const std::string columns = "SELECT PROD_ID, STOCK_QTY, MS, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT";
    std::optional<std::string> after;
    for (;;) {
        std::string sql = columns;
        db::Params params;
        if (product) {
            sql += " WHERE PROD_ID = ?";
            params.push_back(product);
        } else {
            if (after) {
                sql += " WHERE PROD_ID > ?";
                params.push_back(after);
            }
            sql += " ORDER BY PROD_ID ROWS " + std::to_string(kPage);
        }
        db::ResultSet rows = query(sql, params);
        for (size_t r = 0; r < rows.rowCount(); ++r)
            visit({rows.at(r, 0).value_or(""), keepsNoStock(rows.at(r, 1)), rows.at(r, 2) == db::Value("Y"),
                   amount(rows.at(r, 3)), amount(rows.at(r, 4)), amount(rows.at(r, 5)), amount(rows.at(r, 6))});
        if (product || rows.rowCount() < kPage) return;
        after = rows.at(rows.rowCount() - 1, 0);
    }
}

std::vector<std::string> unlistedWarehouses(const db::SqlConnection::QueryFn& query) {
    db::ResultSet rows = query("SELECT DISTINCT S.STOCK_ID FROM STORE_QTY S WHERE S.STOCK_ID IS NOT NULL "
                               "AND S.PROD_ID IS NOT NULL AND NOT EXISTS "
                               "(SELECT 1 FROM STOCK_ITEM I WHERE I.STOCK_ID = S.STOCK_ID)",
                               {});
    std::vector<std::string> ids;
    for (size_t r = 0; r < rows.rowCount(); ++r) ids.push_back(rows.at(r, 0).value_or(""));
    return ids;
}

std::set<std::string> noStockProducts(const db::SqlConnection::QueryFn& query) {
    db::ResultSet rows = query("SELECT PROD_ID, STOCK_QTY FROM PRODUCT WHERE " + sql::keepsNoStock(), {});
    std::set<std::string> keys;
    for (size_t r = 0; r < rows.rowCount(); ++r)
        if (rows.at(r, 0) && keepsNoStock(rows.at(r, 1))) keys.insert(idKey(*rows.at(r, 0)));
    return keys;
}

} // namespace vornel::recount
