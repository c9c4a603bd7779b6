#pragma once

#include "bench/Report.h"
#include "bench/RunTimeline.h"
#include "bench/Server.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vornel::bench {

// How the measured correction writes: every row the old way (the baseline, see
// EveryRowCorrection.h), or only what changed, as the programs do.
enum class Strategy { EveryRow, ChangedOnly };

Strategy parseStrategy(const std::string& name);
const char* strategyName(Strategy strategy);

// One full correction on the database of `definitionFile`, of all products or, given a
// product id (Big5 bytes), of that product as its unattended "-a" call runs it; wired as
// the program wires it, with a window that counts instead of drawing; returns its figures
// and, when asked, each statement of the run with its time. With `journalFolder`, the run
// writes its change journal there, as the programs do.
Figures measureCorrection(const std::filesystem::path& definitionFile,
                          Strategy strategy,
                          const std::optional<std::string>& product = std::nullopt,
                          std::vector<TimedStatement>* timeline = nullptr,
                          const std::optional<std::filesystem::path>& journalFolder = std::nullopt);

// How a correction in a child process (`vornel-bench correct`) ended.
struct ChildCorrection {
    int exitStatus = -1; // -1: killed at its time limit, or by a signal
    Figures figures;     // what it printed; complete only when it ended with status 0
    std::string message; // a failed program's own words, when they were captured
};

// Runs measureCorrection in a child process of its own, so that its CPU time and peak
// memory are the run's alone; its standard error (a failure's message) goes to ours.
// Given a timeline file, the child writes the run's statements there.
ChildCorrection correctInChild(const ServerDatabase& database, Strategy strategy,
                               const std::optional<std::string>& product = std::nullopt,
                               std::optional<std::chrono::seconds> timeLimit = std::nullopt,
                               const std::optional<std::filesystem::path>& timelineFile = std::nullopt,
                               const std::optional<std::filesystem::path>& journalFolder = std::nullopt);

} // namespace vornel::bench
