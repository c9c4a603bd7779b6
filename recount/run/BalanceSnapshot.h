#pragma once

#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "recount/run/RecountContext.h"
#include "recount/numbers/StoredForm.h"

#include <optional>
#include <string>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vornel::recount {

// How a pass writes one product's balance in the current warehouse.
struct BalanceWrite {
    enum class Kind {
        None,    // the rows already hold the value, or the roll-up zeroes them anyway
        Add,     // add `value` to what the rows hold now
        Replace, // overwrite the rows with `value`
    };
    Kind kind = Kind::None;
    std::string value;
};

// The stored balances of one column in the current warehouse, read in the same snapshot
// as the warehouse's totals. A balance that differs is corrected by adding the
// difference seen in that snapshot, not by overwriting it: a posting committed after
// the snapshot changed the documents and the balance alike, so the difference still
// holds and the posting is kept.
class BalanceSnapshot {
public:
    // Nothing read: a warehouse without totals, which writes nothing.
    BalanceSnapshot() = default;
    // Reads the column's stored values through `query`, a query of the snapshot.
    BalanceSnapshot(RecountContext& context, const WarehousePass& pass, const char* column,
                    const db::SqlConnection::QueryFn& query);
    // Takes the stored values from `totals`, read by totalsWithBalances in the snapshot
    // of `query`.
    BalanceSnapshot(PassCatalogue& catalogue, const char* column, const db::SqlConnection::QueryFn& query,
                    const db::ResultSet& totals);

    // What to write for `product` so that its rows here hold `newText` as the column
    // stores it.
    BalanceWrite writeFor(const std::string& product, const std::string& newText) const;

private:
    void addProduct(const db::Value& product, const db::Value& least, const db::Value& most,
                    const db::Value& rows, const db::Value& nonNull);

    struct Stored {
        std::string value;   // every row's value when `uniform`
        bool uniform = true; // every row non-null and equal to `value`
        bool single = true;  // one row only
    };
    ColumnForm form_;
    std::string zero_;
    std::unordered_map<std::string, Stored> rows_;
    std::shared_ptr<const std::unordered_set<std::string>> noStock_;
};

} // namespace vornel::recount
