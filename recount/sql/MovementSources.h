#pragma once

#include <string>
#include <vector>

namespace vornel::recount {

// One kind of stock movement: which document table moves stock, in which warehouse
// column, by which quantity columns and in which direction. This table is the one
// definition of a balance; the recount views and the drift check both render it.
struct MovementSource {
    const char* flag;          // kind of movement, UTF-8 ("" for the lent view: no flag)
    const char* table;
    const char* productColumn;
    const char* stockColumn;
    std::vector<const char*> summedColumns; // two terms are added per row before summing
    int sign;                  // +1 or -1
    const char* dateColumn;    // nullptr: no date condition (the opening balance)
    bool skipEmptyProduct = false; // leave out rows whose product column is ''
    bool openingBalance = false;   // ungrouped, uncast: one row per balance row
};

// The summed expression of a source, its terms added: "QTY + GIVE_QTY", "E_QTY".
std::string summedTerms(const MovementSource& source);

// The on-hand sources in view order; split-return flag 1 books sales returns under
// their split warehouses instead of the line's own.
const std::vector<MovementSource>& onHandSources(bool splitReturns);

// The lent sources: lending lines out, lending returns in.
const std::vector<MovementSource>& lentSources();

// The document tables that move stock: every table of the on-hand and lent sources but
// the opening balances' STORE_QTY, once each, in source order.
std::vector<std::string> documentTables();

} // namespace vornel::recount
