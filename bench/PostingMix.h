#pragma once

#include "db/SqlConnection.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vornel::bench {

// One document a till posts.
struct Posting {
    bool lending = false; // else a sale
    std::string product;
    std::string stock;
    int quantity = 1;
};

// What the tills of a store post: products as often as the documents already name them
// (popular ones far more often), in the warehouses a correction recounts; mostly sales,
// some lendings. Products that keep no stock are left out, since no till keeps their
// balances.
class PostingMix {
public:
    // Reads the choices from the database. Given product ids, every posting names one of
    // them, each as often (a one-product run, or a hot spot); else every product may come.
    PostingMix(db::SqlConnection& connection, const std::vector<std::string>& only,
               double lendingShare);

    Posting draw(std::mt19937_64& random) const;

    size_t saleProducts() const { return sales_.products.size(); }
    size_t lendingProducts() const { return lendings_.products.size(); }
    const std::vector<std::string>& warehouses() const { return warehouses_; }

private:
    struct Weighted {
        std::vector<std::string> products;
        std::vector<double> upTo; // running sum of the weights, ending at their total
    };
    static Weighted read(db::SqlConnection& connection, const char* table);
    static const std::string& pick(const Weighted& from, std::mt19937_64& random);

    Weighted sales_, lendings_;
    std::vector<std::string> warehouses_;
    double lendingShare_;
};

} // namespace vornel::bench
