/*
 * Folds a journal's rows into one drift per value, using a map from product, warehouse and column
 * to the drift's position in the list. Differences are worked out once every row is read. Sorting
 * comes last, because the map's positions hold only while the list keeps its order.
 */
#include "recount/check/JournalChanges.h"

#include "recount/numbers/IdKey.h"
#include "recount/numbers/StoredForm.h"

#include <map>
#include <set>
#include <tuple>

namespace vornel::recount {

JournalChanges changesOfJournal(const Journal& journal) {
    JournalChanges changes;
    using Key = std::tuple<std::string, std::string, std::string>; // product, warehouse, column
    std::map<Key, size_t> seen;
    std::set<std::pair<std::string, std::string>> rows;
    for (const JournalEntry& entry : journal.entries) {
        if (entry.column == journal_format::kWholeRow) {
            ++changes.rowsDeleted;
            continue;
        }
        const bool master = entry.table == "PRODUCT";
        Key key{idKey(entry.product), master ? "" : idKey(entry.warehouse), entry.column};
        // The list's size before the push is the new drift's position. Writes of 10 to 8, then 8
        // to 5, end as stored 10 and recomputed 5.
        auto [it, first] = seen.emplace(key, changes.values.drifts.size());
        if (first) {
            changes.values.drifts.push_back(
                {entry.product, master ? std::nullopt : std::optional(entry.warehouse), entry.column,
                 entry.before, entry.written, std::nullopt});
            // The marker keeps a product's master row apart from a balance row whose warehouse key
            // is empty.
            rows.emplace(std::get<0>(key), master ? std::string("\x01") : std::get<1>(key));
        } else {
            changes.values.drifts[it->second].recomputed = entry.written;
        }
    }
    for (Drift& d : changes.values.drifts) {
        auto before = d.stored ? storedQuantity(*d.stored, 3) : std::nullopt;
        auto after = d.recomputed ? storedQuantity(*d.recomputed, 3) : std::nullopt;
        if (before && after) d.difference = (*after - *before).text();
    }
    changes.values.rowsDiffering = rows.size();
    orderDrifts(changes.values.drifts);
    return changes;
}

} // namespace vornel::recount
