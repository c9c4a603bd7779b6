#pragma once

#include "recount/check/BalanceExplanation.h"

#include <ostream>
#include <string>
#include <vector>

namespace vornel::batch {

// The explanation as aligned tables with a sentence under each balance, ids in UTF-8.
void writeExplanationText(std::ostream& out, const recount::BalanceExplanation& e);

// The explanation as JSON (schema_version 1, "command": "explain"), quantities as exact
// decimal strings; the same database gives the same bytes.
void writeExplanationJson(std::ostream& out, const recount::BalanceExplanation& e);

// The explanation as one self-contained HTML page.
void writeExplanationHtml(std::ostream& out, const recount::BalanceExplanation& e);

// What the passes make of one balance, in sentences: the total, its rounding, a product
// that keeps no stock, a missing or doubled balance row.
std::vector<std::string> balanceOutcome(const recount::WarehouseExplanation& w,
                                        const recount::BalanceFigures& figures, bool onHand,
                                        bool noStock);

} // namespace vornel::batch
