/*
 * Updates one warehouse row over and over, times each statement, and reads the median and 90th
 * percentile off the sorted times.
 */
#include "bench/CommitProbe.h"

#include <algorithm>
#include <vector>

namespace vornel::bench {

CommitLatency probeCommitLatency(db::SqlConnection& connection, int samples) {
    db::ResultSet first = connection.execute("SELECT FIRST 1 STOCK_ID FROM STOCK_ITEM ORDER BY STOCK_ID");
    // No warehouse or no samples gives zero latencies and keeps the indexing below off an empty
    // vector.
    if (first.rowCount() == 0 || samples <= 0) return {};
    db::Params key{first.at(0, 0)};
    std::vector<std::chrono::microseconds> took;
    for (int i = 0; i < samples; ++i) {
        auto started = std::chrono::steady_clock::now();
        connection.execute("UPDATE STOCK_ITEM SET STOCK_NAME = STOCK_NAME WHERE STOCK_ID = ?", key);
        took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started));
    }
    std::sort(took.begin(), took.end());
    // 40 samples give indexes 20 and 36.
    return {took[took.size() / 2], took[took.size() * 9 / 10]};
}

} // namespace vornel::bench
