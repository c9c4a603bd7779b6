#pragma once

#include "batch/report/FleetResult.h"

#include <ostream>
#include <string>
#include <vector>

namespace vornel::batch {

// What the fleet run was: its kind, when it started, how long it took.
struct FleetFacts {
    FleetMode mode = FleetMode::Check;
    // Whether the values counted are values that differ (a check's or an explanation's
    // figures) rather than values a correction changed.
    bool check() const { return mode != FleetMode::Correction; }
    std::string time;
    std::string version;
    std::size_t jobs = 0;
    double seconds = 0;
};

// One row per store: store, state, values, seconds, file (the report or journal; the
// log when the store failed), message (with the limit that decided a refusal or a
// concerning drift); the CSV adds whether the store is concerning, the JSON and the page
// the database. Never a password, and never a folder of definitions: a store is named by
// its name, its definition and settings as its source names them.
void writeFleetTable(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results);
void writeFleetCsv(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results);
void writeFleetJson(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results);
// The index page: totals, a chart of drift (or changes) per store, the table, each store
// linked to its page in the same folder.
void writeFleetHtml(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results);

// "20 stores: 15 clean, 3 drift, 2 failed"
std::string fleetSummary(const FleetFacts& facts, const std::vector<StoreResult>& results);

} // namespace vornel::batch
