/*
 * Turns the results of a live measurement into a printed report and a verdict. Slow postings are
 * first assigned to the correction's statements, run by run. The report then sets the baseline's
 * latencies beside those during the runs, lists the slow postings by statement, gives each run a
 * line and ends with totals. It reads the first run directly, so the results must hold at least
 * one.
 */
#include "bench/LiveReport.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

namespace vornel::bench {
namespace {

// The report's texts and the names of the summary's counters say 100 ms themselves, so they have
// to change along with this value.
constexpr std::chrono::milliseconds kSlow{100};

// A figure of a run, 0 when the run printed none (it failed).
std::int64_t figure(const Figures& f, const std::string& key) {
    auto it = f.find(key);
    // A missing figure and a figure of 0 look alike here; callers that must tell them apart ask
    // for the key themselves.
    return it == f.end() ? 0 : it->second;
}

double seconds(const Figures& f) { return static_cast<double>(figure(f, "wall_ns")) / 1e9; }

double milliseconds(std::chrono::nanoseconds d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void printLatency(std::ostream& out, const LatencySummary& quiet, const LatencySummary& busy) {
    // Each row brings its own printf format, and all formats take a double. Counts are therefore
    // converted too and printed without decimals.
    struct Row {
        const char* label;
        const char* format;
        double a, b;
    };
    auto rate = [](const LatencySummary& s) {
        // 300 postings in 20 s give 15.0; an empty stretch gives 0 instead of a division by zero.
        return s.seconds > 0 ? static_cast<double>(s.postings) / s.seconds : 0.0;
    };
    auto count = [](std::uint64_t n) { return static_cast<double>(n); };
    const Row rows[] = {
        {"time (s)", "%14.1f", quiet.seconds, busy.seconds},
        {"postings committed", "%14.0f", count(quiet.postings), count(busy.postings)},
        {"  of them lendings", "%14.0f", count(quiet.lendings), count(busy.lendings)},
        {"postings per second", "%14.1f", rate(quiet), rate(busy)},
        {"latency median (ms)", "%14.2f", milliseconds(quiet.median), milliseconds(busy.median)},
        {"latency 99th percentile (ms)", "%14.2f", milliseconds(quiet.p99), milliseconds(busy.p99)},
        {"latency max (ms)", "%14.2f", milliseconds(quiet.max), milliseconds(busy.max)},
        {"postings over 100 ms", "%14.0f", count(quiet.over100ms), count(busy.over100ms)},
        {"  of them after a conflict", "%14.0f", count(quiet.over100msAfterConflict),
         count(busy.over100msAfterConflict)},
        {"conflicts met, run again", "%14.0f", count(quiet.conflicts), count(busy.conflicts)},
    };
    char line[160];
    // The last heading is 16 wide because the rows put two spaces before their 14-wide second
    // value.
    std::snprintf(line, sizeof line, "%-34s%14s%16s\n", "", "no run", "during the run");
    out << line;
    for (const Row& r : rows) {
        char a[32], b[32];
        std::snprintf(a, sizeof a, r.format, r.a);
        std::snprintf(b, sizeof b, r.format, r.b);
        std::snprintf(line, sizeof line, "%-34s%s  %s\n", r.label, a, b);
        out << line;
    }
}

void printSlowPostings(std::ostream& out, const std::map<std::string, std::size_t>& byStatement) {
    if (byStatement.empty()) return;
    out << "postings over 100 ms during the run, by the run's statement that overlapped them most:\n";
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const auto& [label, n] : byStatement) ranked.emplace_back(n, label);
    // Sorting through reverse iterators puts the largest count first; labels with equal counts
    // come in reverse alphabetical order.
    std::sort(ranked.rbegin(), ranked.rend());
    for (const auto& [n, label] : ranked) out << std::setw(8) << n << "  " << label << "\n";
    out << "\n";
}

void printRuns(std::ostream& out, const std::vector<LiveRun>& runs, const LatencySummary& quiet) {
    out << "run  exit  wall (s)  retries  postings during  lost  drifted  latency during, median"
           " / p99 / max (ms)  p99 / no run\n";
    for (size_t r = 0; r < runs.size(); ++r) {
        const auto& run = runs[r];
        auto retries = run.child.figures.find("retries");
        // A run without the figure shows "n/a", since 0 would claim that it never had to retry.
        std::string retried = retries == run.child.figures.end() ? "n/a" : std::to_string(retries->second);
        // The last column divides the two: 30 ms during the run against 10 ms without is 3.00x. A
        // baseline of 0 gives 0.00x.
        const double p99 = milliseconds(run.during.p99), quietP99 = milliseconds(quiet.p99);
        char line[200];
        std::snprintf(line, sizeof line,
                      "%3zu %5d %9.2f %8s %16llu %5zu %8zu %13.2f / %7.2f / %7.2f %12.2fx\n", r + 1,
                      run.child.exitStatus, std::chrono::duration<double>(run.time).count(),
                      retried.c_str(), static_cast<unsigned long long>(run.postingsDuring), run.lost,
                      run.driftAfter, milliseconds(run.during.median), p99, milliseconds(run.during.max),
                      quietP99 > 0 ? p99 / quietP99 : 0.0);
        out << line;
    }
    // Messages follow the table rather than interrupt it, and carry the run's number and exit
    // status to be matched with its row.
    for (size_t r = 0; r < runs.size(); ++r)
        if (!runs[r].child.message.empty())
            out << "run " << r + 1 << ", exit status " << runs[r].child.exitStatus << ": "
                << runs[r].child.message << "\n";
}

} // namespace

std::size_t LiveResults::lost() const {
    std::size_t n = 0;
    for (const auto& r : runs) n += r.lost;
    return n;
}

int LiveResults::failures() const {
    // The run without clients counts as well, so with three runs beside clients the result can
    // reach 4, and the report prints it out of one more than the runs.
    int n = quietRun.exitStatus != 0;
    for (const auto& r : runs) n += r.child.exitStatus != 0;
    return n;
}

int LiveResults::endedZero() const {
    // Unlike failures(), this leaves out the run without clients and is printed out of the runs
    // with clients alone.
    int n = 0;
    for (const auto& r : runs) n += r.child.exitStatus == 0;
    return n;
}

bool LiveResults::failed() const {
    bool driftLeft = false;
    for (const auto& r : runs) driftLeft = driftLeft || r.driftAfter != 0;
    // The baseline's drift is compared with the drift before it, not with 0, because a copy that
    // keeps the backup's drift may start with some. After a run, though, any drift fails.
    return lost() != 0 || failures() != 0 || driftLeft || !clientFailures.empty() ||
           driftAfterBaseline != driftBefore;
}

void countSlowPostings(const std::vector<TimedStatement>& timeline,
                       const std::vector<PostingSample>& postings,
                       std::map<std::string, std::size_t>& byStatement) {
    for (const auto& p : postings) {
        // Exactly 100 ms is not slow yet; only more than that is counted.
        if (p.took <= kSlow) continue;
        auto end = p.started + p.took;
        std::chrono::nanoseconds best{0};
        std::string label = "between statements";
        for (const auto& s : timeline) {
            // The later start is taken from the earlier end, so both sides must use the same
            // clock. A posting from 0 to 150 ms overlaps a statement from 0 to 40 by 40 and one
            // from 40 to 150 by 110, and goes to the second. Statements that do not touch it give
            // zero or less and cannot win.
            auto overlap = std::min(end, s.started + s.took) - std::max(p.started, s.started);
            if (overlap > best) {
                best = std::chrono::duration_cast<std::chrono::nanoseconds>(overlap);
                label = s.label;
            }
        }
        // Each slow posting is counted once, under one label. The map is added to, not cleared, so
        // that several runs add up.
        ++byStatement[label];
    }
}

void printLiveReport(std::ostream& out, const LiveResults& results) {
    const bool several = results.runs.size() > 1;
    out << "posting clients (" << results.clients << ", at full speed; during the run: postings "
        << "started while " << (several ? "one ran" : "it ran") << ")\n";
    printLatency(out, results.baseline, results.duringRuns);
    out << "\n";
    printSlowPostings(out, results.slowByStatement);

    // A program run from outside shows its wall time only.
    if (results.runs.front().child.figures.count("statements")) {
        out << "correction, " << results.runName << (several ? ", the first run with clients" : "") << "\n";
        // Of several runs only the first is set beside the run without clients; the table below
        // shows them all.
        printComparison(out, results.runs.front().child.figures, results.quietRun.figures,
                        "with clients", "without");
        out << "\n";
    }
    printRuns(out, results.runs, results.baseline);
    out << "\n";

    std::uint64_t postings = 0;
    std::int64_t retries = 0;
    bool retriesKnown = false;
    double wall = 0;
    std::size_t driftAfter = 0;
    for (const auto& r : results.runs) {
        postings += r.postings;
        // One run that reports its retries is enough to print the sum; a run without the figure
        // adds 0.
        retriesKnown = retriesKnown || r.child.figures.count("retries");
        retries += figure(r.child.figures, "retries");
        wall += seconds(r.child.figures);
        driftAfter += r.driftAfter;
    }
    const char* s = several ? "s" : "";
    out << "drift before the run: " << results.driftBefore << " values"
        << (results.settled ? " (settled copy)" : " (the backup's, kept)") << "; after the baseline: "
        << results.driftAfterBaseline << "\n";
    if (results.planted)
        out << "drift planted before each run on " << results.hotProducts
            << " products: " << results.runs.front().planted << " values the correction must write\n";
    out << "postings committed: " << postings << " while the clients ran with the run" << s << ", "
        << results.duringRuns.postings << " of them during " << (several ? "a run" : "it") << "\n"
        << "postings lost (values drifted after the run, clients stopped"
        << (results.planted ? ", other than planted drift the run did not reach" : "")
        << "): " << results.lost() << "\n"
        << "drift found after the run" << s << " (clients stopped): " << driftAfter << " values\n"
        << "run failures: " << results.failures() << " of " << results.runs.size() + 1 << " runs ("
        << results.runs.size() << " with clients, 1 without)\n"
        << "retries of the run" << s << " with clients: "
        << (retriesKnown ? std::to_string(retries) : std::string("n/a (the program does not report them)"))
        << "\n"
        << "runs ended 0: " << results.endedZero() << " of " << results.runs.size() << "\n";
    // The table of runs holds only those with clients, so this run's message is printed here.
    if (!results.quietRun.message.empty())
        out << "the run without clients, exit status " << results.quietRun.exitStatus << ": "
            << results.quietRun.message << "\n";
    for (const auto& f : results.clientFailures) out << "client failed: " << f << "\n";
    // The mean wall time is divided by that of the run without clients: runs of 12 s and 18 s
    // against 10 s give 1.5x. If that run has no wall time, the line is left out.
    if (seconds(results.quietRun.figures) > 0)
        out << "wall time with clients / without: "
            << wall / static_cast<double>(results.runs.size()) / seconds(results.quietRun.figures) << "x"
            << (several ? " (mean of the runs with clients)" : "") << "\n";
    // The run without clients decides whether the line appears; a run with clients that lacks the
    // figure shows 0.
    if (results.quietRun.figures.count("link_round_trips")) {
        out << "round trips over the link: with clients";
        for (const auto& r : results.runs) out << " " << figure(r.child.figures, "link_round_trips");
        out << ", without " << figure(results.quietRun.figures, "link_round_trips") << "\n";
    }
}

} // namespace vornel::bench
