/*
 * Answers repeated questions of a run's passes from memory: the first call reads through the query
 * it is given, later calls leave their query unused.
 */
#include "recount/run/PassCatalogue.h"

#include "recount/numbers/IdKey.h"
#include "recount/sql/RollUpStatements.h"

namespace vornel::recount {

const ColumnForm& PassCatalogue::columnForm(const db::SqlConnection::QueryFn& query, const char* table,
                                            const char* column) {
    // Later inserts do not move a std::map's elements, so the returned reference stays valid as
    // the map grows.
    auto [it, first] = forms_.try_emplace(std::string(table) + "." + column);
    if (first) it->second = readColumnForm(query, table, column);
    return it->second;
}

std::shared_ptr<const std::unordered_set<std::string>> PassCatalogue::noStock(const db::SqlConnection::QueryFn& query) {
    if (!noStock_) {
        // Filled locally and stored only when complete: a read that throws leaves noStock_ null,
        // and the next call reads again.
        auto ids = std::make_shared<std::unordered_set<std::string>>();
        const db::ResultSet rows = query(noStockProductIds(), {});
        for (size_t i = 0; i < rows.rowCount(); ++i)
            if (rows.at(i, 0)) ids->insert(idKey(*rows.at(i, 0)));
        noStock_ = std::move(ids);
    }
    return noStock_;
}

} // namespace vornel::recount
