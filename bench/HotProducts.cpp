/*
 * Chooses the products that a hot-spot measurement posts to. One query counts the sales lines of
 * the products with a complete set of balances, a second lists those found on lending lines. The
 * two are joined in memory, ranked, and the first `count` ids returned. The database is only read.
 */
#include "bench/HotProducts.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace vornel::bench {

std::vector<std::string> hotProducts(db::SqlConnection& connection, int count) {
    if (count < 1) throw std::runtime_error("--hot needs at least 1 product");
    // A warehouse with "/" in its id is never recounted.
    db::ResultSet sold = connection.execute(
        "SELECT d.PROD_ID, COUNT(*) FROM SAL_SUB d WHERE d.PROD_ID IN ("
        " SELECT q.PROD_ID FROM STORE_QTY q JOIN PRODUCT p ON p.PROD_ID = q.PROD_ID"
        " WHERE p.STOCK_QTY IS DISTINCT FROM 'N' AND POSITION('/' IN q.STOCK_ID) = 0"
        " GROUP BY q.PROD_ID"
        " HAVING COUNT(*) = COUNT(DISTINCT q.STOCK_ID) AND COUNT(q.NOW_QTY) = COUNT(*)"
        " AND COUNT(q.LEND_QTY) = COUNT(*)"
        " AND COUNT(*) = (SELECT COUNT(*) FROM STOCK_ITEM s WHERE POSITION('/' IN s.STOCK_ID) = 0))"
        " GROUP BY d.PROD_ID");
    db::ResultSet lent = connection.execute("SELECT DISTINCT PROD_ID FROM LEND_SUB WHERE PROD_ID IS NOT NULL");
    std::set<std::string> lends;
    // The query leaves out null ids, so the dereference has a value.
    for (size_t r = 0; r < lent.rowCount(); ++r) lends.insert(*lent.at(r, 0));

    struct Candidate {
        bool lends;
        long long lines;
        std::string product;
    };
    std::vector<Candidate> candidates;
    for (size_t r = 0; r < sold.rowCount(); ++r)
        candidates.push_back({lends.count(*sold.at(r, 0)) != 0, std::stoll(*sold.at(r, 1)), *sold.at(r, 0)});
    // A lending product with 5 sales lines goes before a non-lending one with 500. The id breaks
    // ties, so the same data gives the same choice.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.lends != b.lends) return a.lends;
        if (a.lines != b.lines) return a.lines > b.lines;
        return a.product < b.product;
    });
    // The loop below indexes up to count - 1, so the shortage must be caught first.
    if (candidates.size() < static_cast<size_t>(count))
        throw std::runtime_error("only " + std::to_string(candidates.size()) +
                                 " products have a balance in every recounted warehouse");
    std::vector<std::string> chosen;
    for (int i = 0; i < count; ++i) chosen.push_back(candidates[static_cast<size_t>(i)].product);
    return chosen;
}

} // namespace vornel::bench
