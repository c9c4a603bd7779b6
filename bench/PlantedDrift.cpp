/*
 * Puts known errors into stored quantities and later tells which drift they do not explain.
 * plantDrift changes the values and returns the drift check's report; notAsPlanted takes that
 * report with one made after a run and matches the two value by value.
 */
#include "bench/PlantedDrift.h"

#include <map>
#include <random>
#include <tuple>

namespace vornel::bench {
namespace {

using DriftKey = std::tuple<std::string, std::string, bool, std::string>;

// The flag records whether there was a stock id at all, so a value without one cannot share a key
// with a value that has one.
DriftKey keyOf(const recount::Drift& d) {
    return {d.product, d.stockId.value_or(""), d.stockId.has_value(), d.column};
}

} // namespace

recount::DriftReport plantDrift(const std::filesystem::path& definitionFile,
                                const std::vector<std::string>& products,
                                const std::vector<std::string>& warehouses, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    // Never zero, so each planted quantity really moves. Braced lists are evaluated left to right,
    // which ties the draws to the order of the loops and makes them repeatable for a seed.
    auto offset = [&] { return std::to_string(std::uniform_int_distribution<int>(1, 9)(random)); };
    db::SqlConnection connection(definitionFile);
    connection.transaction([&](const db::SqlConnection::QueryFn& query) {
        for (const std::string& product : products) {
            for (const std::string& stock : warehouses)
                query("UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + ?,"
                      " LEND_QTY = COALESCE(LEND_QTY, 0) + ? WHERE PROD_ID = ? AND STOCK_ID = ?",
                      {offset(), offset(), product, stock});
            query("UPDATE PRODUCT SET NOW_QTY = COALESCE(NOW_QTY, 0) + ?,"
                  " LEND_QTY = COALESCE(LEND_QTY, 0) + ? WHERE PROD_ID = ?",
                  {offset(), offset(), product});
        }
    });
    return recount::checkDrift(connection);
}

std::size_t notAsPlanted(const recount::DriftReport& after, const recount::DriftReport& planted) {
    std::map<DriftKey, db::Value> plantedDifference;
    for (const auto& d : planted.drifts) plantedDifference[keyOf(d)] = d.difference;
    std::size_t other = 0;
    for (const auto& d : after.drifts) {
        auto it = plantedDifference.find(keyOf(d));
        // Planted 5 and found 5 is passed over; planted 5 and found 3 counts, as does a key that
        // was never planted. A planted value missing from `after` no longer drifts and is not
        // counted.
        if (it == plantedDifference.end() || it->second != d.difference) ++other;
    }
    return other;
}

} // namespace vornel::bench
