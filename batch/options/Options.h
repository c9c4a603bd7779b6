#pragma once

#include "batch/report/Format.h"
#include "batch/report/Recurrence.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornel::batch {

// What the command line asks for. The product id stays as given (UTF-8).
struct Options {
    bool help = false;
    bool check = false;
    bool correct = false; // asked for by name: nothing is written unless it is
    bool yes = false;     // a correction on a terminal goes ahead without asking
    bool removeObjects = false;
    Format format = Format::Text; // json goes with every command; html with check, explain, fleet, history
    std::string formatGiven; // as given, for messages
    std::optional<std::filesystem::path> connections;
    std::optional<std::string> product;
    // Change journals: the folder (default: VORNEL_JOURNAL_DIR, else the per-user data
    // folder), a journal to undo, or the list of recent ones.
    std::optional<std::filesystem::path> journalDir;
    std::optional<std::filesystem::path> undo;
    bool forceDatabase = false; // undo a journal made on another database
    bool forceJournalOwner = false; // read a journal another user owns or others may write
    bool journals = false;
    bool version = false;
    // Per-product log lines: to a file, to standard output, or (the default when standard
    // output is not a terminal) nowhere.
    std::optional<std::filesystem::path> logFile;
    bool verbose = false;
    bool quiet = false;                    // stage lines only, no live progress line
    std::optional<long long> maxChanges; // a correction refuses to change more values
    // Files a check or a correction also writes its report to, each in the form its
    // extension names (.html, .json, .csv).
    std::vector<std::filesystem::path> reports;
    // A chain: the check or correction of every store of a folder of definitions or a
    // list file, `jobs` stores at a time, each within `storeSeconds` (default: the
    // setting VORNEL_FLEET_STORE_SECONDS, else 1800); pages, JSON and logs into reportDir.
    std::optional<std::filesystem::path> fleet;
    std::optional<long long> jobs;
    std::optional<long long> storeSeconds;
    std::optional<std::filesystem::path> reportDir;
    // Each store's settings NAME.conf from this folder instead of beside its definition,
    // and the notify limit of stores whose settings give none.
    std::optional<std::filesystem::path> settings;
    std::optional<long long> notifyDrift;
    // Why a product's balances are what they are (UTF-8 ids as given), in one warehouse
    // or all recounted ones.
    std::optional<std::string> explain;
    std::optional<std::string> warehouse;
    // Drift history: the folder of the nightly check reports, the one store to show (else
    // each), and when a product counts as drifting again and again.
    std::optional<std::filesystem::path> history;
    std::optional<std::string> store;
    std::optional<Recurrence> recurring; // default: Recurrence{}
    std::optional<long long> nights; // the last nights read per store (default 90)
    std::optional<std::filesystem::path> pages; // the overview and each store's page go there
};

// A command line that cannot be run; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDefaultFleetSource = "/etc/vornel";

// The whole number `text` holds when it is one, and at least `least`.
std::optional<long long> wholeNumber(const std::string& text, long long least);

Options parseOptions(const std::vector<std::string>& arguments);

} // namespace vornel::batch
