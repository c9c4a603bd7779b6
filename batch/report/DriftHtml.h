#pragma once

#include "db/SqlConnection.h"
#include "recount/check/DisplayNames.h"
#include "recount/check/DriftCheck.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace vornel::batch {

// What the page says about itself. Texts UTF-8; the product (one-product mode) in Big5.
struct DriftPageFacts {
    enum class Kind { Check, Correction } kind = Kind::Check;
    std::string database; // as the definition names it; never the password
    std::string time;     // when the report was made
    std::string version;
    std::optional<std::string> product;
    // A correction's: whether it completed, its journal and the scrap lines it deleted.
    bool completed = true;
    std::string journal;
    std::size_t rowsDeleted = 0;
};

// The warehouses' names and those of the report's products, for its page.
recount::DisplayNames namesFor(db::SqlConnection& connection, const recount::DriftReport& report);

// The header of a report page made now on `connection`'s database.
DriftPageFacts pageFacts(const db::SqlConnection& connection, DriftPageFacts::Kind kind,
                         const std::optional<std::string>& product);

// A check's drift, or what a correction changed, as one self-contained HTML page: the
// facts and totals, drift per warehouse as bar charts, the 20 products with the largest
// absolute difference, and every value in a sortable table.
void writeDriftHtml(std::ostream& out, const DriftPageFacts& facts, const recount::DriftReport& report,
                    const recount::DisplayNames& names);

} // namespace vornel::batch
