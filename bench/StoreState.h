#pragma once

#include "db/Value.h"

#include <compare>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornel::bench {

// One stored value: a column of a balance row (STORE_QTY, a row told apart by its record
// key, since a product may have two rows in one warehouse) or of a product's master row.
// Ids are the database's Big5 bytes; the warehouse is empty for the product master.
struct CellKey {
    std::string table;
    std::string row; // the record key, or the product id
    std::string product;
    std::string warehouse;
    std::string column;
    auto operator<=>(const CellKey&) const = default;
};

// What a correction may change, read in one read-only transaction: every balance row
// (NOW_QTY, LEND_QTY, BEFORE_QTY), every product's NOW_QTY, LEND_QTY, BEFORE_QTY and
// STD_COST, and the scrap lines (VOID_SUB) as a multiset of whole rows.
struct StoreState {
    std::map<CellKey, db::Value> cells;
    std::map<std::string, std::size_t> scrapLines; // a row's values as text, how often
};

StoreState readStoreState(const std::filesystem::path& definitionFile);

// A value that is not what it was. A row that is gone, or new, has no value on that side.
struct ValueChange {
    CellKey key;
    std::optional<db::Value> before;
    std::optional<db::Value> now;
};

struct StateDifference {
    std::vector<ValueChange> values;
    std::vector<std::string> scrapGone;  // one entry per scrap line gone
    std::vector<std::string> scrapAdded; // one entry per scrap line that was not there

    bool empty() const { return values.empty() && scrapGone.empty() && scrapAdded.empty(); }
    std::size_t size() const { return values.size() + scrapGone.size() + scrapAdded.size(); }
};

StateDifference compareStates(const StoreState& before, const StoreState& now);

// "STORE_QTY P1 W1 NOW_QTY: 10.000 -> 7.000", ids in UTF-8.
std::string describe(const ValueChange& change);

} // namespace vornel::bench
