#pragma once

#include "db/SqlConnection.h"
#include "recount/RunScope.h"
#include "recount/check/CorrectionRules.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The stored values the check and the explanation compare, read a part at a time in the
// caller's transaction, so that what is held at once grows with one warehouse or one page
// of products, not with the store.
namespace vornel::recount {

// A balance row as stored. Ids are Big5 bytes.
struct StoredBalance {
    std::string product, stockId;
    Amount before, now, lend;
};

// Which balance rows to read: those of one warehouse, of one product, or of both.
struct BalanceScope {
    std::optional<std::string> stockId;
    RunScope products;
};

// Shows `visit` the balance rows in `scope` with both ids, by product, then warehouse:
// a row without both is matched by no statement of a correction.
void readBalances(const db::SqlConnection::QueryFn& query, const BalanceScope& scope,
                  const std::function<void(const StoredBalance&)>& visit);

// A product master row as stored. The id is Big5 bytes.
struct StoredProduct {
    std::string id;
    bool noStock = false;       // STOCK_QTY 'N'
    bool costedFromBom = false; // MS 'Y'
    Amount now, before, lend, stdCost;
};

// Shows `visit` every product master row by id, a page at a time, or the one of the scope.
void readProducts(const db::SqlConnection::QueryFn& query, const RunScope& scope,
                  const std::function<void(const StoredProduct&)>& visit);

// The warehouses that balance rows name but the warehouse list does not (each once).
std::vector<std::string> unlistedWarehouses(const db::SqlConnection::QueryFn& query);

// The id keys of the products that keep no stock ('N').
std::set<std::string> noStockProducts(const db::SqlConnection::QueryFn& query);

} // namespace vornel::recount
