/*
 * Reads the same sorted queries from two databases and compares the results position by position,
 * table after table. Values are compared as the server returned them; decoding to UTF-8 happens
 * just for rows that get printed. The command wraps this comparison and turns its answer into an
 * exit status.
 */
#include "bench/Compare.h"

#include "bench/Commands.h"
#include "bench/Options.h"

#include "db/SqlConnection.h"
#include "db/TextCodec.h"

#include <algorithm>
#include <iostream>

namespace vornel::bench {
namespace {

struct Table {
    const char* name;
    const char* query;
    size_t keyColumns;
};

// Ordered by every column, so duplicate balance rows line up too.
const Table kTables[] = {
    {"STORE_QTY",
     "SELECT PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY, BEFORE_QTY FROM STORE_QTY "
     "ORDER BY PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY, BEFORE_QTY",
     2},
    {"PRODUCT",
     "SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT ORDER BY PROD_ID", 1},
};

db::ResultSet read(const std::filesystem::path& definition, const char* query) {
    db::SqlConnection connection(definition);
    db::ResultSet rows;
    // The callback copies its result out to `rows`, which outlives the read.
    connection.readOnly([&](const db::SqlConnection::QueryFn& run) { rows = run(query, {}); });
    return rows;
}

// Null gets a word of its own, so it can be told from an empty text in the output.
std::string shown(const db::Value& v) { return v ? db::utf8FromBig5(*v) : "null"; }

std::string rowText(const db::ResultSet& r, size_t row) {
    std::string s;
    for (size_t c = 0; c < r.columns().size(); ++c) {
        if (c) s += ", ";
        s += r.columns()[c] + "=" + shown(r.at(row, c));
    }
    return s;
}

} // namespace

bool sameBalances(const std::filesystem::path& definitionA,
                  const std::filesystem::path& definitionB, std::ostream& out) {
    bool same = true;
    for (const Table& table : kTables) {
        db::ResultSet a = read(definitionA, table.query);
        db::ResultSet b = read(definitionB, table.query);
        size_t differences = 0, shownCount = 0;
        size_t rows = std::max(a.rowCount(), b.rowCount());
        for (size_t i = 0; i < rows; ++i) {
            // A row that one side lacks counts as different at once, which also keeps the column
            // loop from reading past the shorter result.
            bool differ = i >= a.rowCount() || i >= b.rowCount();
            for (size_t c = 0; !differ && c < a.columns().size(); ++c) differ = a.at(i, c) != b.at(i, c);
            if (!differ) continue;
            ++differences;
            // Ten differences per table are printed, while `differences` goes on counting for the
            // summary line.
            if (shownCount++ < 10) {
                out << "  " << table.name << " row " << i << ":\n    a: "
                    << (i < a.rowCount() ? rowText(a, i) : "missing") << "\n    b: "
                    << (i < b.rowCount() ? rowText(b, i) : "missing") << '\n';
            }
        }
        out << table.name << ": " << a.rowCount() << " and " << b.rowCount() << " rows, "
            << (differences ? std::to_string(differences) + " different" : "identical") << '\n';
        // No early return here: PRODUCT is still compared and reported when STORE_QTY differs.
        same = same && differences == 0;
    }
    return same;
}

int compareCommand(const std::vector<std::string>& args) {
    Options options(args, {});
    bool same = sameBalances(options.required("a"), options.required("b"), std::cout);
    std::cout << (same ? "identical\n" : "different\n");
    return same ? 0 : 1;
}

} // namespace vornel::bench
