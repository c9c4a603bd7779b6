#pragma once

#include "bench/Options.h"
#include "bench/Server.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vornel::bench {

// Fills an empty stock database with synthetic master data and documents, indexes it,
// and later makes a fraction of its stored balances wrong. The same shape and seed give
// the same rows.
class DataGenerator {
public:
    DataGenerator(const Shape& shape, const ServerDatabase& database);

    // Warehouses, products, bills of materials, balance rows and document lines, each
    // table in one transaction.
    void load(std::ostream& progress);
    // Indexes on the product, warehouse and date columns, as a store database has them.
    void createIndexes(std::ostream& progress);
    // Moves the given fraction of stored balances and totals off their true values.
    void drift(std::ostream& progress);

    // Rows written per table.
    const std::map<std::string, long long>& rowCounts() const { return rowCounts_; }

    std::string warehouseId(int index) const;
    std::string productId(int index) const;

private:
    std::uint64_t below(std::uint64_t n) { return rng_() % n; }
    bool chance(double p) { return static_cast<double>(rng_() >> 11) * 0x1.0p-53 < p; }
    std::string quantity(bool mayBeNegative);
    std::string date();
    int popularProduct();
    int lendingProduct();
    bool keepsNoStock(int product) const { return product % 97 == 5; }
    bool costedFromBom(int product) const { return keepsNoStock(product) && (product / 97) % 2 == 0; }
    bool lends(int product) const { return product % 10 == 3; }

    void loadMasterData();
    void loadDocuments(std::ostream& progress);

    Shape shape_;
    ServerDatabase database_;
    std::mt19937_64 rng_;
    std::vector<bool> lentPair_; // product * warehouses + warehouse, for lending lines
    std::map<std::string, long long> rowCounts_;
};

} // namespace vornel::bench
