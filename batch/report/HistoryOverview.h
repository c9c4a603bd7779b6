#pragma once

#include "batch/report/DriftHistory.h"

#include <optional>
#include <string>
#include <vector>

// One row per store across a folder of check reports: where each store stands now.
namespace vornel::batch {

// The nights a store's trend in the overview covers: its size grows with stores only.
inline constexpr size_t kTrendNights = 30;

// Worst first: the order the overview lists stores in.
enum class StoreState {
    NoReadableReport, // every report of it is skipped
    LatestMissing,    // no report of the latest night another store has
    LatestUnreadable, // its newest report is skipped
    Drift,
    Clean,
};

struct NightTotal {
    std::string date;
    DriftSum total;
};

struct StoreOverview {
    std::string store;
    StoreState state = StoreState::Clean;
    std::string latestReport;                 // the night of its newest report, counted or not
    std::optional<std::string> latestProblem; // why that report is skipped
    std::optional<NightTotal> latest;         // the newest night counted
    std::optional<NightTotal> previous;       // the one before it
    std::vector<NightTotal> trend;            // the last kTrendNights counted, oldest first
    size_t recurring = 0;
    size_t skipped = 0; // reports skipped since the trend's first night
};

// The row of one store; its state is settled once every store's is known.
StoreOverview overviewOf(const StoreHistory& store);

// Settles each row's state against the latest night of any store and puts the rows in
// the overview's order: worst state first, then the most values differing, then by name.
void settleOverview(std::vector<StoreOverview>& rows);

// The night of the newest report of any store; empty without stores.
std::string latestNight(const std::vector<StoreOverview>& rows);

// "drift", "latest_missing", ...: the state's name in JSON.
const char* stateKey(StoreState state);

// "latest night missing", ...: the state as the table and the page say it.
const char* stateName(StoreState state);

// A change against the night before, signed: "+3", "-1.500", "0".
std::string changeText(long long change);
std::string changeText(const recount::Quantity& change);

// What a reader is told beside the state: the night missing, why a report was skipped.
std::string stateNote(const StoreOverview& row, const std::string& latestNight);

} // namespace vornel::batch
