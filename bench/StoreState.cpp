/*
 * Reads the stored quantities, costs and scrap lines of a database into maps and finds what
 * differs between two such readings. readStoreState files each value under a key that names its
 * table, row and column, and compareStates matches the two sides by these keys. Scrap lines have
 * no key, so they are matched by their text and number. Cell keys hold the ids as read, and
 * describe converts them to UTF-8 for output.
 */
#include "bench/StoreState.h"

#include "db/SqlConnection.h"
#include "db/TextCodec.h"

namespace vornel::bench {
namespace {

// The record key is raw bytes; as OCTETS it arrives without any character set conversion.
constexpr const char* kBalances =
    "SELECT CAST(RDB$DB_KEY AS VARCHAR(8) CHARACTER SET OCTETS), PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY,"
    " BEFORE_QTY FROM STORE_QTY";
// In the order of the select list above, after its three key columns: readStoreState pairs name c
// with result column 3 + c.
constexpr const char* kBalanceColumns[] = {"NOW_QTY", "LEND_QTY", "BEFORE_QTY"};
constexpr const char* kProducts = "SELECT PROD_ID, NOW_QTY, LEND_QTY, BEFORE_QTY, STD_COST FROM PRODUCT";
// Paired in the same way, with result column 1 + c, as only the product id comes before them.
constexpr const char* kProductColumns[] = {"NOW_QTY", "LEND_QTY", "BEFORE_QTY", "STD_COST"};
constexpr const char* kScrap = "SELECT PROD_ID, STOCK_ID, QTY, BILL_DATE FROM VOID_SUB";

std::string shown(const db::Value& v) { return v ? db::utf8FromBig5(*v) : "null"; }

std::string rowText(const db::ResultSet& rows, size_t r) {
    std::string text;
    for (size_t c = 0; c < rows.columns().size(); ++c) text += (c ? ", " : "") + shown(rows.at(r, c));
    return text;
}

} // namespace

StoreState readStoreState(const std::filesystem::path& definitionFile) {
    db::SqlConnection connection(definitionFile);
    StoreState state;
    connection.readOnly([&](const db::SqlConnection::QueryFn& query) {
        db::ResultSet balances = query(kBalances, {});
        for (size_t r = 0; r < balances.rowCount(); ++r) {
            const std::string row = balances.at(r, 0).value_or("");
            const std::string product = balances.at(r, 1).value_or("");
            const std::string stock = balances.at(r, 2).value_or("");
            for (size_t c = 0; c < std::size(kBalanceColumns); ++c)
                state.cells[{"STORE_QTY", row, product, stock, kBalanceColumns[c]}] = balances.at(r, 3 + c);
        }
        db::ResultSet products = query(kProducts, {});
        for (size_t r = 0; r < products.rowCount(); ++r) {
            const std::string product = products.at(r, 0).value_or("");
            for (size_t c = 0; c < std::size(kProductColumns); ++c)
                state.cells[{"PRODUCT", product, product, "", kProductColumns[c]}] = products.at(r, 1 + c);
        }
        db::ResultSet scrap = query(kScrap, {});
        // A row not seen before starts at zero, so a line stored twice ends with a count of 2.
        for (size_t r = 0; r < scrap.rowCount(); ++r) ++state.scrapLines[rowText(scrap, r)];
    });
    return state;
}

StateDifference compareStates(const StoreState& before, const StoreState& now) {
    StateDifference d;
    for (const auto& [key, value] : before.cells) {
        auto found = now.cells.find(key);
        // No value at all means that the row is missing on that side; a null in the column is
        // still a value, and describe shows the two differently.
        if (found == now.cells.end()) d.values.push_back({key, value, std::nullopt});
        else if (found->second != value) d.values.push_back({key, value, found->second});
    }
    // The loop above sees only keys of the earlier state, so rows that are new are picked up here.
    // A balance row stored again under another record key shows up twice, as gone and as new.
    for (const auto& [key, value] : now.cells)
        if (!before.cells.count(key)) d.values.push_back({key, std::nullopt, value});
    for (const auto& [row, count] : before.scrapLines) {
        auto found = now.scrapLines.find(row);
        size_t left = found == now.scrapLines.end() ? 0 : found->second;
        // One entry for each copy missing: a line found 3 times before and once now runs i from 1
        // to 2 and gives two entries. With as many or more now, the loop does not run.
        for (size_t i = left; i < count; ++i) d.scrapGone.push_back(row);
    }
    for (const auto& [row, count] : now.scrapLines) {
        auto found = before.scrapLines.find(row);
        size_t had = found == before.scrapLines.end() ? 0 : found->second;
        for (size_t i = had; i < count; ++i) d.scrapAdded.push_back(row);
    }
    return d;
}

std::string describe(const ValueChange& change) {
    auto side = [](const std::optional<db::Value>& v) { return v ? shown(*v) : std::string("(no row)"); };
    std::string where = change.key.table + " " + db::utf8FromBig5(change.key.product);
    // A product master row has no warehouse, so its text goes from the product straight to the
    // column.
    if (change.key.table == "STORE_QTY") where += " " + db::utf8FromBig5(change.key.warehouse);
    return where + " " + change.key.column + ": " + side(change.before) + " -> " + side(change.now);
}

} // namespace vornel::bench
