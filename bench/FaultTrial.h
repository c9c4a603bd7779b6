#pragma once

#include "bench/DelayedLink.h"
#include "bench/JournalCoverage.h"
#include "bench/StoreState.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vornel::bench {

class PrivateServer;

enum class FaultKind { Client, Server, Disk };

FaultKind parseFaultKind(const std::string& name);
const char* faultKindName(FaultKind kind);

// What goes wrong in one run of the correction program: nothing (a run to measure), or
// the program killed, or its database server killed, `after` its start, or its journal
// folder on a file system that fills up at `diskBytes`.
struct Fault {
    FaultKind kind = FaultKind::Client;
    std::optional<std::chrono::milliseconds> after;
    std::optional<std::size_t> diskBytes;
};

// Where trials run: copies restored from `backup` into `folder` on the test server, or
// on `server` when given, corrected by `program`.
struct TrialSetup {
    std::filesystem::path backup;
    std::filesystem::path folder;
    std::filesystem::path program;
    bool forcedWrites = true;
    PrivateServer* server = nullptr;
    // The Firebird tree the server of our own runs from; empty: Debian's Firebird 3.
    std::filesystem::path firebirdRoot;
    std::chrono::seconds timeLimit{600};
    // Given, the program reaches its copy through a delayed link of each trial's own.
    std::optional<DelayedLink::Settings> link;
};

struct TrialOutcome {
    int number = 0; // 0: the run without a fault
    Fault fault;
    int runExit = -1; // -1: killed
    bool struck = false; // the fault came before the run ended by itself
    double runSeconds = 0;
    std::string runMessage;
    double attachmentLingered = 0; // seconds the server still held the program's attachment
    std::uintmax_t journalBytes = 0;
    bool journalFound = false;
    std::string journalProblem; // a journal that could not be read, and why
    std::size_t journalRows = 0;
    std::size_t tornRows = 0;
    JournalCoverage coverage;
    std::optional<std::int64_t> runRoundTrips;  // over the link, given one
    std::optional<std::int64_t> undoRoundTrips;
    std::optional<int> undoExit; // none: no journal to undo
    StateDifference afterUndo;   // against the state before the run

    std::size_t missing() const {
        return coverage.missing.size() + coverage.scrapGone - coverage.scrapJournaled;
    }
    bool failed() const { return missing() != 0 || !afterUndo.empty() || !journalProblem.empty(); }
};

// One trial: restores a copy, reads its state, runs the correction program with the
// fault, reads the state again and matches every changed value with the run's journal,
// undoes the journal with the program and compares the state with the one before.
TrialOutcome runFaultTrial(const TrialSetup& setup, const Fault& fault, int number);

} // namespace vornel::bench
