#pragma once

#include "batch/report/DriftHistory.h"
#include "batch/report/HistoryOverview.h"

#include <optional>
#include <ostream>
#include <string>

namespace vornel::batch {

// The history as readable tables: without one store asked for, the overview of the
// stores first; then per store the nights, the warehouses' nights with drift, and the
// products that drift again and again.
void writeHistoryText(std::ostream& out, const DriftHistory& history);

// The same as JSON (command "history"); sums are exact decimal strings.
void writeHistoryJson(std::ostream& out, const DriftHistory& history);

// What the pages say about how they were read.
struct HistoryPageFacts {
    std::filesystem::path folder;
    Recurrence recurrence;
    bool pagesBeside = false; // the overview and the stores' pages are written side by side
};

// The overview page: one row per store (settled rows), each store linked to its page when
// the pages are beside it.
void writeOverviewHtml(std::ostream& out, const HistoryPageFacts& facts, const std::vector<StoreOverview>& rows);

// One store's page: a chart per night and per warehouse, the products that drift again
// and again (the first few), the warehouses, the nights and the reports skipped.
void writeStoreHtml(std::ostream& out, const HistoryPageFacts& facts, const StoreHistory& store);

// The file name of a store's page beside the overview ("NAME-history.html": no check's
// report is named so); nullopt for a name that may not go into a file name or a link.
std::optional<std::string> storePageName(const std::string& store);

} // namespace vornel::batch
