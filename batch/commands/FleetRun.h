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

// A limit that held for one store: its own, from its settings file, or the fleet's
// (the command line's); none when neither gives one.
struct StoreLimit {
    std::optional<long long> count;
    bool own = false;
};

// How one store's run ended.
struct StoreResult {
    FleetStore store;
    std::string database; // as its definition names it (never a password); empty when unread
    bool hasSettings = false; // its NAME.conf was there and read
    StoreLimit maxChanges, notifyDrift;
    int status = -1; // the exit status a single run would have ended with; -1: not run
    bool timedOut = false;
    std::optional<std::size_t> values; // differing (check) or changed (correction)
    double seconds = 0;
    std::string report;  // the store's page, with --report-dir, when it was written
    std::string journal; // a correction's
    std::string log;     // the store's log file, with --report-dir
    // Why it did not end as asked (failed, refused, duplicate rows, timed out, stopped),
    // as a single run of it says so; the definition and settings named as the source names them.
    std::string message;
    std::vector<std::string> warnings; // for the fleet's own output too, not only the log
};

// What the fleet runs on each store.
enum class FleetMode { Check, Correction, Explain };
FleetMode fleetMode(const Options& options);

// "clean", "drift", "corrected", "explained", "refused", "duplicate rows", "failed",
// "timed out", "stopped", "not run".
std::string storeState(const StoreResult& result, FleetMode mode);

// Whether the store wants someone's attention: it did not end as asked (any state but
// clean, drift, corrected and explained), or its check found more values differing than
// its notify limit.
bool concerning(const StoreResult& result, FleetMode mode);

// The store's message, with the limit where one decided its state: the settings file that
// gave a refusing VORNEL_MAX_CHANGES, or the notify limit the drift is above.
std::string storeMessage(const StoreResult& result, FleetMode mode);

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
