#pragma once

#include "db/SqlConnection.h"
#include "recount/RunProgress.h"
#include "db/Value.h"
#include "recount/sql/MovementSources.h"

#include <optional>
#include <string>
#include <vector>

namespace vornel::recount {

// A stored value beside the value a correction of the product leaves there. Quantities
// are decimal text at the column's three decimals.
struct Recomputed {
    db::Value stored, recomputed;
    db::Value difference; // recomputed minus stored; null when either is null

    bool differs() const { return stored != recomputed; }
};

// The lines of one movement source that count for the product in one warehouse.
struct SourceLines {
    const MovementSource* source = nullptr; // an entry of onHandSources() or lentSources()
    long long lines = 0;
    db::Value quantity;   // signed sum, exact; null without lines or when every line gives null
    db::Value latestDate; // of the lines counted; null for the opening balance
};

// One balance of the product in one warehouse (on hand or lent): what the pass sums and
// what it leaves in the product's balance row.
struct BalanceFigures {
    std::vector<SourceLines> sources; // every source, in view order
    // The pass's total as it reads it (double precision, unrounded); none when its sums do
    // not list the product, so the row keeps what it holds.
    std::optional<db::Value> total;
    Recomputed value; // of the first balance row there; stored null when there is none
};

struct WarehouseExplanation {
    std::string stockId, name; // Big5 bytes
    // Not recounted: its id holds "/", or STOCK_ITEM does not list it. No pass sums it
    // (no sources, no total) and its rows keep their values, but for a product that keeps
    // no stock.
    bool listed = true, recounted = true;
    size_t balanceRows = 0; // the product's rows here; with none, nothing is written here
    BalanceFigures onHand, lent;
};

// One balance row of the product, as the passes leave it for the roll-ups.
struct RolledUpRow {
    std::string stockId;
    bool listed = false, recounted = false;
    db::Value now, before, lend;
};

// A total of the product master.
struct ProductTotal {
    Recomputed value;          // after correcting this product alone
    db::Value fullCorrection;  // after a correction of every product
};

struct BalanceExplanation {
    bool productFound = false;
    bool warehouseFound = true; // the warehouse asked for is listed
    std::string product;        // as stored, Big5
    // PRODUCT.PROD_NAME, Big5: none when the product table keeps no names.
    std::optional<db::Value> productName;
    db::Value stockQty, ms; // STOCK_QTY, MS
    bool noStock = false, costedFromBom = false;
    bool splitReturns = false;
    // Listed ones in list order, then unlisted ones holding a row of the product; or the
    // one asked for.
    std::vector<WarehouseExplanation> warehouses;
    std::vector<RolledUpRow> balanceRows; // every balance row of the product
    ProductTotal now, before, lend;
    std::optional<Recomputed> stdCost; // none: a correction leaves STD_COST alone
    long long billLines = 0;           // the product's PD_BOM lines
};

// Why each balance of a product (Big5) is what it is: per warehouse (or the one given,
// Big5) what the correction writes and what is stored, and for a recounted one the lines
// of every movement source and the pass's total; then the product master's totals. Read
// in one read-only transaction with the drift check's rules: nothing is written and no
// view created. Reports its stages and the warehouses it sums to `progress`, as the
// drift check does.
BalanceExplanation explainBalance(db::SqlConnection& connection, const std::string& product,
                                  const std::optional<std::string>& warehouse = std::nullopt,
                                  RunProgress* progress = nullptr);

} // namespace vornel::recount
