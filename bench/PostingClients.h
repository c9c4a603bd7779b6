#pragma once

#include "bench/PostingMix.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vornel::bench {

using SteadyClock = std::chrono::steady_clock;

// One committed posting: when its first attempt started and how long it took until it
// was committed, retries on conflict included.
struct PostingSample {
    SteadyClock::time_point started;
    std::chrono::nanoseconds took{0};
    bool lending = false;
    // Attempts run again: each met a row that another transaction had changed and not
    // yet committed, and waited for it (a till's, or the run's).
    std::uint32_t conflicts = 0;
};

struct ClientsOutcome {
    std::vector<PostingSample> postings;  // every committed posting, of all clients
    std::vector<std::string> failures;     // a client's error other than a conflict ended it
    SteadyClock::time_point from, to;      // while `during` ran
};

// Runs `clients` tills at full speed, each on its own thread and connection, posting what
// `mix` draws, and calls `during` once every till has committed its first posting (so
// that connecting is behind them); when it returns, the tills stop and are joined.
ClientsOutcome runPostingClients(const std::filesystem::path& definitionFile, const PostingMix& mix,
                                 int clients, std::uint64_t seed, const std::function<void()>& during);

// The postings that started within [from, to).
std::vector<PostingSample> startedWithin(const std::vector<PostingSample>& postings,
                                         SteadyClock::time_point from, SteadyClock::time_point to);

// Posting latency over postings made in `time`.
struct LatencySummary {
    std::uint64_t postings = 0;
    std::uint64_t lendings = 0;
    double seconds = 0;
    std::chrono::nanoseconds median{0}, p99{0}, max{0};
    std::uint64_t over100ms = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t over100msAfterConflict = 0; // of the slow ones, those that waited on a row
};

LatencySummary summarize(const std::vector<PostingSample>& postings, std::chrono::duration<double> time);

} // namespace vornel::bench
