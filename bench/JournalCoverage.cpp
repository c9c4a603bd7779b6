/*
 * Compares the values a run changed with the rows of its journal. The journal is indexed once by
 * table, product, warehouse and column; each changed value is then looked up there. Scrap lines
 * are compared by number only.
 */
#include "bench/JournalCoverage.h"

#include <algorithm>
#include <map>
#include <regex>
#include <tuple>

namespace vornel::bench {
namespace {

// "10.500" and "10.5" are the same value; "-0.000" is 0.
db::Value number(const db::Value& v) {
    static const std::regex decimal(R"(-?[0-9]+(\.[0-9]*)?)");
    if (!v || !std::regex_match(*v, decimal)) return v;
    std::string text = *v;
    if (text.find('.') != std::string::npos) {
        // Only text with a point loses zeros, so "100" stays whole, while "10.000" becomes "10."
        // and then "10".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

using Place = std::tuple<std::string, std::string, std::string, std::string>;

} // namespace

JournalCoverage journalCoverage(const StateDifference& difference, const JournalRows& journal) {
    std::map<Place, const recount::JournalEntry*> firstRow;
    std::size_t scrapRows = 0;
    for (const recount::JournalEntry& row : journal.rows) {
        if (row.table == "VOID_SUB") ++scrapRows;
        // A row of another table gets an empty warehouse, so it matches only a change whose key
        // has none.
        const std::string warehouse = row.table == "STORE_QTY" ? row.warehouse : "";
        // emplace keeps an existing entry, so of two rows with before values 5 and 7 the first, 5,
        // is compared.
        firstRow.emplace(Place{row.table, row.product, warehouse, row.column}, &row);
    }
    JournalCoverage c;
    for (const ValueChange& change : difference.values) {
        ++c.changed;
        auto found = firstRow.find(
            Place{change.key.table, change.key.product, change.key.warehouse, change.key.column});
        if (found == firstRow.end()) {
            c.missing.push_back(change);
            continue;
        }
        ++c.journaled;
        if (change.before && number(found->second->before) != number(*change.before)) ++c.otherBefore;
    }
    c.scrapGone = difference.scrapGone.size();
    c.scrapJournaled = std::min(c.scrapGone, scrapRows);
    return c;
}

} // namespace vornel::bench
