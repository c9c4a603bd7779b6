#pragma once

#include "db/SqlConnection.h"
#include "db/Value.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vornel::recount {

// The names people know warehouses and products by, for reports. Ids and names are Big5
// bytes as stored; lookups ignore trailing blanks as the server does.
class DisplayNames {
public:
    // Every listed warehouse, in list order, with its name (empty when it has none).
    const std::vector<std::pair<std::string, std::string>>& warehouses() const { return warehouses_; }
    std::string warehouse(const std::string& stockId) const;
    // Whether the product table keeps names (a PROD_NAME column).
    bool productsNamed() const { return productsNamed_; }
    // Empty when the product has no name or the product table keeps none.
    std::string product(const std::string& productId) const;
    // The product's name; null when it has none or the product table keeps none.
    db::Value productName(const std::string& productId) const;

private:
    friend DisplayNames readDisplayNames(db::SqlConnection&, const std::set<std::string>&);
    std::vector<std::pair<std::string, std::string>> warehouses_;
    std::map<std::string, std::string> warehouseNames_, productNames_; // by id key
    bool productsNamed_ = false;
};

// Reads the warehouse list and the names of `products` (ids as stored) in one read-only
// transaction. A product table without a PROD_NAME column gives no product names.
DisplayNames readDisplayNames(db::SqlConnection& connection, const std::set<std::string>& products);

// Whether the product table keeps names, asked in the transaction of `query`.
bool productTableHasNames(const db::SqlConnection::QueryFn& query);

// The name of `product` (Big5, as stored), read in the transaction of `query`: none when
// the product table keeps no names, null when the product has none.
std::optional<db::Value> readProductName(const db::SqlConnection::QueryFn& query, const std::string& product);

} // namespace vornel::recount
