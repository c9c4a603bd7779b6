#pragma once

#include "db/SqlConnection.h"

#include <map>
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
    // Empty when the product has no name or the product table keeps none.
    std::string product(const std::string& productId) const;

private:
    friend DisplayNames readDisplayNames(db::SqlConnection&, const std::set<std::string>&);
    std::vector<std::pair<std::string, std::string>> warehouses_;
    std::map<std::string, std::string> warehouseNames_, productNames_; // by id key
};

// Reads the warehouse list and the names of `products` (ids as stored) in one read-only
// transaction. A product table without a PROD_NAME column gives no product names.
DisplayNames readDisplayNames(db::SqlConnection& connection, const std::set<std::string>& products);

} // namespace vornel::recount
