#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::batch {

// One store of a chain: its name (the definition file's stem) and its definition.
struct FleetStore {
    std::string name;
    std::filesystem::path definition;
    // The definition as its source names it, the one way the fleet's outputs name it: a
    // folder's file by its file name, a list's by its line. Never the folder the fleet
    // was given, which under the units is a temporary folder of private copies.
    std::string shown;
    // Where its settings NAME.conf would be: beside the definition, or in the settings
    // folder when one is given; and that file as the outputs name it.
    std::filesystem::path settings;
    std::string settingsShown;
    // Why the store cannot be run (a name that cannot go into a file name, a definition
    // that is no regular file); none when it can.
    std::optional<std::string> problem;
};

// The settings of a store's NAME.conf that give its limits, as messages name them.
inline constexpr const char* kMaxChangesSetting = "VORNEL_MAX_CHANGES";
inline constexpr const char* kNotifyDriftSetting = "VORNEL_NOTIFY_DRIFT";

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

// "clean", "drift", "corrected", "explained", "refused", "duplicate rows", "failed",
// "timed out", "stopped", "not run".
std::string storeState(const StoreResult& result, FleetMode mode);

// Whether a store's state is one its run ends in as asked: clean, drift, corrected,
// explained.
bool endedAsAsked(const std::string& state);

// Whether the store wants someone's attention: it did not end as asked (any state but
// clean, drift, corrected and explained), or its check found more values differing than
// its notify limit.
bool concerning(const StoreResult& result, FleetMode mode);

// The store's message, with the limit where one decided its state: the settings file that
// gave a refusing VORNEL_MAX_CHANGES, or the notify limit the drift is above.
std::string storeMessage(const StoreResult& result, FleetMode mode);

} // namespace vornel::batch
