#pragma once

#include "batch/commands/FleetSource.h"
#include "batch/options/Options.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vornel::batch {

// What the fleet runs on each store, by the command line.
FleetMode fleetMode(const Options& options);

struct FleetSettings {
    std::size_t jobs = 4;
    std::chrono::seconds storeLimit{1800};
    std::optional<std::filesystem::path> reportDir;
    std::string day; // YYYYMMDD, for the file names in reportDir
};

// Runs the check or correction of `options` on each store, `jobs` at a time, each on a
// thread of its own with its own connection, exactly as a single run of it with
// --connections DEFINITION, and --max-changes from its settings file (VORNEL_MAX_CHANGES)
// when it has one there, else the fleet's. A store that fails (a malformed settings file
// included) or runs past its limit (cancelled then, as a stop signal cancels a run) does
// not stop the others; a stop signal stops them all and starts no more. `finished` is
// told of each store as it ends, on the caller's thread.
std::vector<StoreResult> runFleet(const std::vector<FleetStore>& stores, const Options& options,
                                  const FleetSettings& settings,
                                  const std::function<void(const StoreResult&, std::size_t done)>& finished);

// The fleet's exit status, the worst store's: a failed store (1) over duplicate rows (6)
// over a refused correction (4) over drift (3) over clean (0); 128 + the signal when a
// stop signal ended it.
int fleetStatus(const std::vector<StoreResult>& results);

} // namespace vornel::batch
