#pragma once

#include "batch/DriftHistory.h"

#include <ostream>

namespace vornel::batch {

// The history as readable tables: per store the nights, the warehouses' nights with
// drift, and the products that drift again and again.
void writeHistoryText(std::ostream& out, const DriftHistory& history);

// The same as JSON (command "history"); sums are exact decimal strings.
void writeHistoryJson(std::ostream& out, const DriftHistory& history);

// The same as one self-contained HTML page with a chart per night and per warehouse.
void writeHistoryHtml(std::ostream& out, const DriftHistory& history);

} // namespace vornel::batch
