#pragma once

#include "db/SqlConnection.h"
#include "recount/numbers/StoredForm.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace vornel::recount {

// What every warehouse pass of a run compares against and the run does not change: the
// stored form of a balance column, and the products that keep no stock. Read once, in
// the snapshot of the first pass that asks, rather than again by every pass: over a slow
// link each read costs round trips.
class PassCatalogue {
public:
    const ColumnForm& columnForm(const db::SqlConnection::QueryFn& query, const char* table, const char* column);
    // Ids as idKey gives them.
    std::shared_ptr<const std::unordered_set<std::string>> noStock(const db::SqlConnection::QueryFn& query);

private:
    std::map<std::string, ColumnForm> forms_; // by table and column
    std::shared_ptr<const std::unordered_set<std::string>> noStock_;
};

} // namespace vornel::recount
