#pragma once

#include "bench/MeasuredRun.h"
#include "bench/PostingClients.h"
#include "bench/RunTimeline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vornel::bench {

// One correction with tills posting.
struct LiveRun {
    ChildCorrection child;
    std::chrono::duration<double> time{0}; // the run's own stretch
    std::uint64_t postings = 0;       // committed while the tills ran
    std::uint64_t postingsDuring = 0; // of them started during the run
    LatencySummary during;            // postings started during the run
    std::size_t planted = 0;          // drifted values before the run, when drift was planted
    std::size_t driftAfter = 0;       // values the drift check found afterwards, tills stopped
    std::size_t lost = 0;             // of them, not left as planted: postings lost
};

// Everything `live` measured.
struct LiveResults {
    int clients = 0;
    bool settled = true;
    bool planted = false;        // drift planted on the hot products before each run
    std::size_t hotProducts = 0; // products the postings went to, when chosen
    std::string runName;
    std::size_t driftBefore = 0;
    std::size_t driftAfterBaseline = 0;
    LatencySummary baseline;           // the tills alone
    LatencySummary duringRuns;         // postings started while a run went on
    std::map<std::string, std::size_t> slowByStatement;
    std::vector<LiveRun> runs;         // with tills
    ChildCorrection quietRun;          // without
    std::vector<std::string> clientFailures;

    std::size_t lost() const;
    int failures() const;
    int endedZero() const; // runs with clients that ended with status 0
    // A posting lost, a run failed or left drift, a client failed, or the tills alone
    // moved the drift.
    bool failed() const;
};

// Counts the postings over 100 ms by the run's statement that overlapped each most: what
// the till most likely waited behind.
void countSlowPostings(const std::vector<TimedStatement>& timeline,
                       const std::vector<PostingSample>& postings,
                       std::map<std::string, std::size_t>& byStatement);

void printLiveReport(std::ostream& out, const LiveResults& results);

} // namespace vornel::bench
