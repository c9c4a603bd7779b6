/*
 * Decides what the tills post, drawing from choices read once from the database. The constructor
 * gathers the warehouses and two weighted product lists, one for sales and one for lendings, and
 * refuses a database that would leave any of them empty. After that draw changes nothing in the
 * object, so threads can share one mix as long as each brings its own generator.
 */
#include "bench/PostingMix.h"

#include <algorithm>
#include <stdexcept>

namespace vornel::bench {

PostingMix::PostingMix(db::SqlConnection& connection, const std::vector<std::string>& only,
                       double lendingShare)
    : lendingShare_(lendingShare) {
    if (lendingShare < 0 || lendingShare > 1) throw std::runtime_error("--lendings must lie in 0..1");
    // A warehouse with "/" in its id is never recounted.
    db::ResultSet stocks = connection.execute("SELECT STOCK_ID FROM STOCK_ITEM ORDER BY STOCK_ID");
    for (size_t r = 0; r < stocks.rowCount(); ++r)
        if (stocks.at(r, 0) && stocks.at(r, 0)->find('/') == std::string::npos)
            warehouses_.push_back(*stocks.at(r, 0));
    if (warehouses_.empty()) throw std::runtime_error("no warehouse is recounted");

    if (!only.empty()) {
        Weighted given;
        for (const std::string& product : only) {
            db::ResultSet row =
                connection.execute("SELECT STOCK_QTY FROM PRODUCT WHERE PROD_ID = ?", {product});
            if (row.rowCount() == 0) throw std::runtime_error("no product " + product);
            // A null here is not "N" and passes, just as IS DISTINCT FROM lets it through in read.
            if (row.at(0, 0) == "N") throw std::runtime_error("product " + product + " keeps no stock");
            given.products.push_back(product);
            // Each entry weighs 1, so three products give 1, 2, 3. An id given twice is drawn
            // twice as often.
            given.upTo.push_back(static_cast<double>(given.products.size()));
        }
        sales_ = lendings_ = given;
        return;
    }
    sales_ = read(connection, "SAL_SUB");
    lendings_ = read(connection, "LEND_SUB");
    if (sales_.products.empty()) throw std::runtime_error("no sales to take products from");
    // pick needs a list that is not empty, so a store without lendings lends what it sells.
    if (lendings_.products.empty()) lendings_ = sales_;
}

PostingMix::Weighted PostingMix::read(db::SqlConnection& connection, const char* table) {
    // `table` is one of two fixed names.
    db::ResultSet rows = connection.execute(
        std::string("SELECT d.PROD_ID, COUNT(*) FROM ") + table +
        " d JOIN PRODUCT p ON p.PROD_ID = d.PROD_ID"
        " WHERE p.STOCK_QTY IS DISTINCT FROM 'N' GROUP BY d.PROD_ID ORDER BY d.PROD_ID");
    Weighted w;
    double sum = 0;
    for (size_t r = 0; r < rows.rowCount(); ++r) {
        w.products.push_back(*rows.at(r, 0));
        // Counts of 5, 2 and 3 are stored as 5, 7 and 10.
        w.upTo.push_back(sum += std::stod(*rows.at(r, 1)));
    }
    return w;
}

const std::string& PostingMix::pick(const Weighted& from, std::mt19937_64& random) {
    double at = std::uniform_real_distribution<double>(0, from.upTo.back())(random);
    // Finds the first running sum above the drawn point: with sums 5, 7 and 10, a draw of 6 gives
    // the second product, and so does exactly 5. The min below covers a draw that rounding puts at
    // the total itself, where no sum is above it.
    auto found = std::upper_bound(from.upTo.begin(), from.upTo.end(), at);
    return from.products[std::min(static_cast<size_t>(found - from.upTo.begin()), from.products.size() - 1)];
}

Posting PostingMix::draw(std::mt19937_64& random) const {
    Posting p;
    // The order of the draws is part of what a seed repeats; moving one changes the postings that
    // follow.
    p.lending = std::bernoulli_distribution(lendingShare_)(random);
    p.product = pick(p.lending ? lendings_ : sales_, random);
    p.stock = warehouses_[std::uniform_int_distribution<size_t>(0, warehouses_.size() - 1)(random)];
    p.quantity = p.lending ? 1 : std::uniform_int_distribution<int>(1, 3)(random);
    return p;
}

} // namespace vornel::bench
