#include "bench/Backup.h"
#include "bench/Commands.h"
#include "bench/MeasuredRun.h"
#include "bench/PostingClients.h"
#include "bench/PostingMix.h"
#include "bench/Report.h"

#include "recount/DriftCheck.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace vornel::bench {
namespace {

constexpr auto kStrategy = recount::WriteStrategy::ChangedOnly;

// Every product, or the one given.
recount::DriftReport drift(const ServerDatabase& database, const std::optional<std::string>& scope) {
    db::SqlConnection connection(database.definitionFile);
    return recount::checkDrift(connection, scope);
}

void printDrifts(std::ostream& out, const recount::DriftReport& report, size_t limit = 20) {
    for (size_t i = 0; i < report.drifts.size() && i < limit; ++i) {
        const auto& d = report.drifts[i];
        out << "    " << d.product << " " << d.stockId.value_or("(product total)") << " " << d.column
            << ": stored " << d.stored.value_or("null") << ", documents say "
            << d.recomputed.value_or("null") << "\n";
    }
    if (report.drifts.size() > limit) out << "    ...\n";
}

// A copy of the backup, corrected once (quickly, with forced writes off) so that every
// stored value agrees with the documents, unless it is to keep the backup's drift; then
// forced writes as the shape says. Returns the drift found afterwards, within `scope`.
recount::DriftReport prepareCopy(const std::filesystem::path& backup, const ServerDatabase& copy,
                                 bool forced, bool settle, const std::optional<std::string>& scope,
                                 std::ostream& out) {
    out << copy.name << ": restoring..." << std::flush;
    restoreDatabase(backup, copy);
    if (settle) {
        setForcedWrites(copy, false);
        out << " settling..." << std::flush;
        measureCorrection(copy.definitionFile, kStrategy);
    }
    recount::DriftReport before = drift(copy, scope);
    setForcedWrites(copy, forced);
    // The restore's dirty pages are written back now, not during the measured commits.
    ::sync();
    out << " drift " << before.drifts.size() << " values (" << before.balanceRowsCompared
        << " balance rows, " << before.productRowsCompared << " products compared), forced writes "
        << (forcedWrites(copy) ? "on" : "off") << "\n";
    if (settle) printDrifts(out, before);
    return before;
}

// A figure of a run, 0 when the run printed none (it failed).
std::int64_t figure(const Figures& f, const std::string& key) {
    auto it = f.find(key);
    return it == f.end() ? 0 : it->second;
}

double milliseconds(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

void printLatency(std::ostream& out, const LatencySummary& quiet, const LatencySummary& busy) {
    struct Row {
        const char* label;
        const char* format;
        double a, b;
    };
    auto rate = [](const LatencySummary& s) { return s.seconds > 0 ? static_cast<double>(s.postings) / s.seconds : 0.0; };
    const Row rows[] = {
        {"time (s)", "%14.1f", quiet.seconds, busy.seconds},
        {"postings committed", "%14.0f", static_cast<double>(quiet.postings), static_cast<double>(busy.postings)},
        {"  of them lendings", "%14.0f", static_cast<double>(quiet.lendings), static_cast<double>(busy.lendings)},
        {"postings per second", "%14.1f", rate(quiet), rate(busy)},
        {"latency median (ms)", "%14.2f", milliseconds(quiet.median), milliseconds(busy.median)},
        {"latency 99th percentile (ms)", "%14.2f", milliseconds(quiet.p99), milliseconds(busy.p99)},
        {"latency max (ms)", "%14.2f", milliseconds(quiet.max), milliseconds(busy.max)},
        {"postings over 100 ms", "%14.0f", static_cast<double>(quiet.over100ms), static_cast<double>(busy.over100ms)},
        {"  of them after a conflict", "%14.0f", static_cast<double>(quiet.over100msAfterConflict),
         static_cast<double>(busy.over100msAfterConflict)},
        {"conflicts met, run again", "%14.0f", static_cast<double>(quiet.conflicts), static_cast<double>(busy.conflicts)},
    };
    char line[160];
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

constexpr std::chrono::milliseconds kSlow{100};

// The run's statement that overlaps a slow posting most: what the till most likely
// waited behind. Counts by statement label.
void attributeSlowPostings(const std::vector<TimedStatement>& timeline,
                           const std::vector<PostingSample>& postings,
                           std::map<std::string, std::size_t>& byStatement) {
    for (const auto& p : postings) {
        if (p.took <= kSlow) continue;
        auto end = p.started + p.took;
        std::chrono::nanoseconds best{0};
        std::string label = "between statements";
        for (const auto& s : timeline) {
            auto overlap = std::min(end, s.started + s.took) - std::max(p.started, s.started);
            if (overlap > best) {
                best = std::chrono::duration_cast<std::chrono::nanoseconds>(overlap);
                label = s.label;
            }
        }
        ++byStatement[label];
    }
}

// One correction with tills posting.
struct LiveRun {
    ChildCorrection child;
    std::chrono::duration<double> time{0}; // the run's own stretch
    std::uint64_t postings = 0;       // committed while the tills ran
    std::uint64_t postingsDuring = 0; // of them started during the run
    std::size_t lost = 0;             // values drifted afterwards
};

std::string runName(const std::optional<std::string>& product) {
    return product ? "product " + *product + " (-a)" : "all products";
}

} // namespace

int liveCommand(const std::vector<std::string>& args) {
    Options options(args, {"no-forced-writes", "keep", "keep-drift"});
    const bool settle = !options.has("keep-drift");
    const int clients = static_cast<int>(options.integer("clients", 4));
    const auto baselineTime = std::chrono::duration<double>(options.number("baseline-seconds", 20));
    const std::chrono::seconds timeLimit(options.integer("time-limit", 1800));
    const int runCount = static_cast<int>(options.integer("runs", 1));
    if (runCount < 1) throw std::runtime_error("--runs must be at least 1");
    std::optional<std::string> product;
    if (options.has("product")) product = options.text("product", "");
    // A settled store is checked whole; one that keeps its drift, where the run corrects.
    const std::optional<std::string> scope = settle ? std::nullopt : product;
    if (clients < 1) throw std::runtime_error("--clients must be at least 1");

    bool keep = options.has("keep");
    WorkFolder folder(options.text("dir", defaultWorkFolder().string()), keep);
    Databases databases(keep);
    Backup backup = reuseOrGenerateBackup(options, folder.path(), databases, std::cout);
    const Shape& shape = backup.shape;
    std::cout << "\n" << shape.warehouses << " warehouses (one with \"/\") x " << shape.products
              << " products x " << shape.lines << " document lines, seed " << shape.seed
              << ", forced writes " << (shape.forcedWrites ? "on" : "off") << "; " << clients
              << " posting clients; " << strategyName(kStrategy) << " correction of "
              << runName(product) << "\n\n";

    const ServerDatabase live = databases.add(describeDatabase(folder.path(), "live"));
    const std::size_t driftBefore =
        prepareCopy(backup.file, live, shape.forcedWrites, settle, scope, std::cout).drifts.size();
    if (settle && driftBefore != 0)
        throw std::runtime_error("the settled copy still drifts: nothing to measure");

    std::optional<PostingMix> mix;
    {
        db::SqlConnection connection(live.definitionFile);
        mix.emplace(connection, product, options.number("lendings", 0.1));
    }
    std::cout << "postings: sales of " << mix->saleProducts() << " products, lendings of "
              << mix->lendingProducts() << ", as often as their document lines name them, in "
              << mix->warehouses().size() << " warehouses\n";

    // 1. The tills alone.
    std::cout << "baseline: " << clients << " clients for " << baselineTime.count() << " s..." << std::flush;
    ClientsOutcome quiet = runPostingClients(live.definitionFile, *mix, clients, shape.seed, [&] {
        std::this_thread::sleep_for(baselineTime);
    });
    LatencySummary quietLatency =
        summarize(startedWithin(quiet.postings, quiet.from, quiet.to), quiet.to - quiet.from);
    // The tills alone leave the drift as it was.
    recount::DriftReport afterBaseline = drift(live, scope);
    std::cout << " " << quiet.postings.size() << " postings, drift after: "
              << afterBaseline.drifts.size() << " values\n";
    if (settle) printDrifts(std::cout, afterBaseline);

    // 2. The tills during a correction, started before it and stopped when it ends; the
    // drift is checked after each run, since the next would mend what it lost.
    std::vector<LiveRun> runs;
    std::vector<PostingSample> duringRuns;
    std::map<std::string, std::size_t> slowByStatement;
    std::vector<std::string> clientFailures;
    for (int r = 0; r < runCount; ++r) {
        std::cout << "with the run " << r + 1 << "/" << runCount << ": correcting while the clients post..."
                  << std::flush;
        LiveRun run;
        const auto timelineFile = folder.path() / ("run-" + std::to_string(r + 1) + ".timeline");
        ClientsOutcome busy = runPostingClients(
            live.definitionFile, *mix, clients, shape.seed + 1 + static_cast<std::uint64_t>(r),
            [&] { run.child = correctInChild(live, kStrategy, product, timeLimit, timelineFile); });
        // The run's own stretch, as its clock saw it; a failed run has only the child's.
        SteadyClock::time_point from = busy.from, to = busy.to;
        if (run.child.exitStatus == 0) {
            from = SteadyClock::time_point(std::chrono::nanoseconds(run.child.figures["run_started_ns"]));
            to = SteadyClock::time_point(std::chrono::nanoseconds(run.child.figures["run_ended_ns"]));
        }
        run.time = to - from;
        std::vector<PostingSample> during = startedWithin(busy.postings, from, to);
        run.postingsDuring = during.size();
        duringRuns.insert(duringRuns.end(), during.begin(), during.end());
        if (std::filesystem::exists(timelineFile))
            attributeSlowPostings(readTimeline(timelineFile), during, slowByStatement);
        run.postings = busy.postings.size();
        clientFailures.insert(clientFailures.end(), busy.failures.begin(), busy.failures.end());
        // The run leaves none: whatever drifts now is a posting it lost, or its own failure.
        recount::DriftReport after = drift(live, scope);
        run.lost = after.drifts.size();
        std::cout << " exit status " << run.child.exitStatus << ", " << run.postings
                  << " postings, drift after: " << run.lost << " values\n";
        printDrifts(std::cout, after);
        runs.push_back(std::move(run));
    }
    std::chrono::duration<double> runTime{0};
    for (const auto& r : runs) runTime += r.time;
    LatencySummary busyLatency = summarize(duringRuns, runTime);

    // 3. The same run on a fresh copy of the same database, without tills.
    const ServerDatabase fresh = databases.add(describeDatabase(folder.path(), "quiet"));
    if (prepareCopy(backup.file, fresh, shape.forcedWrites, settle, scope, std::cout).drifts.size() !=
        driftBefore)
        throw std::runtime_error("the fresh copy does not drift as the first did: nothing to compare with");
    std::cout << "without clients: correcting..." << std::flush;
    ChildCorrection quietRun = correctInChild(fresh, kStrategy, product, timeLimit);
    std::cout << " exit status " << quietRun.exitStatus << "\n\n";

    std::cout << "posting clients (" << clients << ", at full speed; during the run: postings "
              << "started while " << (runCount > 1 ? "one ran" : "it ran") << ")\n";
    printLatency(std::cout, quietLatency, busyLatency);
    std::cout << "\n";
    if (!slowByStatement.empty()) {
        std::cout << "postings over 100 ms during the run, by the run's statement that overlapped "
                     "them most:\n";
        std::vector<std::pair<std::size_t, std::string>> ranked;
        for (const auto& [label, n] : slowByStatement) ranked.emplace_back(n, label);
        std::sort(ranked.rbegin(), ranked.rend());
        for (const auto& [n, label] : ranked) std::cout << std::setw(8) << n << "  " << label << "\n";
        std::cout << "\n";
    }

    std::cout << "correction, " << runName(product) << (runCount > 1 ? ", the first run with clients" : "")
              << "\n";
    printComparison(std::cout, runs.front().child.figures, quietRun.figures, "with clients", "without");
    std::cout << "\n";
    if (runCount > 1) {
        std::cout << "run with clients   exit status   wall time (s)   retries   postings (during it)   "
                     "drifted after\n";
        for (size_t r = 0; r < runs.size(); ++r) {
            const auto& run = runs[r];
            char line[160];
            std::snprintf(line, sizeof line, "%16zu %13d %15.2f %9lld %11llu (%6llu) %15zu\n", r + 1,
                          run.child.exitStatus, static_cast<double>(figure(run.child.figures, "wall_ns")) / 1e9,
                          static_cast<long long>(figure(run.child.figures, "retries")),
                          static_cast<unsigned long long>(run.postings),
                          static_cast<unsigned long long>(run.postingsDuring), run.lost);
            std::cout << line;
        }
    }

    std::size_t lost = 0;
    int failures = quietRun.exitStatus != 0;
    std::uint64_t postings = 0;
    std::int64_t retries = 0;
    for (const auto& r : runs) {
        lost += r.lost;
        failures += r.child.exitStatus != 0;
        postings += r.postings;
        retries += figure(r.child.figures, "retries");
    }
    std::cout << "drift before the run: " << driftBefore << " values"
              << (settle ? " (settled copy)" : " (the backup's, kept)") << "; after the baseline: "
              << afterBaseline.drifts.size() << "\n"
              << "postings committed: " << postings << " while the clients ran with the run"
              << (runCount > 1 ? "s" : "") << ", " << busyLatency.postings << " of them during "
              << (runCount > 1 ? "a run" : "it") << "\n"
              << "postings lost (values drifted after the run, clients stopped): " << lost << "\n"
              << "run failures: " << failures << " of " << runCount + 1 << " runs (" << runCount
              << " with clients, 1 without)\n"
              << "retries of the run" << (runCount > 1 ? "s" : "") << " with clients: " << retries << "\n";
    for (const auto& f : quiet.failures) std::cout << "client failed in the baseline: " << f << "\n";
    for (const auto& f : clientFailures) std::cout << "client failed during a run: " << f << "\n";
    auto wall = [](const Figures& f) { return static_cast<double>(figure(f, "wall_ns")) / 1e9; };
    if (wall(quietRun.figures) > 0) {
        double sum = 0;
        for (const auto& r : runs) sum += wall(r.child.figures);
        std::cout << "wall time with clients / without: "
                  << sum / static_cast<double>(runCount) / wall(quietRun.figures) << "x"
                  << (runCount > 1 ? " (mean of the runs with clients)" : "") << "\n";
    }
    if (keep) std::cout << "kept in " << folder.path().string() << "\n";
    bool clientsFailed = !quiet.failures.empty() || !clientFailures.empty();
    bool baselineMoved = afterBaseline.drifts.size() != driftBefore;
    return lost != 0 || failures != 0 || baselineMoved || clientsFailed ? 1 : 0;
}

} // namespace vornel::bench
