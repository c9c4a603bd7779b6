#pragma once

#include "db/Value.h"
#include "recount/MovementSources.h"

#include <optional>
#include <string>
#include <vector>

namespace vornel::recount {

// What a recount view is limited to. Texts are Big5 bytes.
struct ViewScope {
    std::string stockId;
    std::string cutOffDate;
    std::optional<std::string> product; // single-product mode
};

// The branch of one source: product, warehouse and signed, grouped quantity of the rows
// in scope; with `flag`, a fourth column naming the movement. Values are literals.
std::string sourceSelect(const MovementSource& source, const ViewScope& scope, bool withFlag);

// CREATE VIEW of the on-hand view (PROD_ID, STOCK_ID, QTY, FLAG), one line per source.
db::Lines onHandViewDefinition(const std::string& viewName, const ViewScope& scope,
                               int splitReturnFlag);

// CREATE VIEW of the lent view (PROD_ID, STOCK_ID, QTY), one line per source.
db::Lines lentViewDefinition(const std::string& viewName, const ViewScope& scope);

} // namespace vornel::recount
