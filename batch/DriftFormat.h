#pragma once

#include "recount/check/DriftCheck.h"

#include <ostream>
#include <string>

namespace vornel::batch {

// The differences as an aligned table, ids in UTF-8, null shown as "null".
void writeDriftTable(std::ostream& out, const recount::DriftReport& report);

// The differences as CSV with a header row; null is an empty field.
void writeDriftCsv(std::ostream& out, const recount::DriftReport& report);

// "N rows compared, M differ (K values)."
std::string driftSummary(const recount::DriftReport& report);

} // namespace vornel::batch
