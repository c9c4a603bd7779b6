#include "bench/Backup.h"
#include "bench/Commands.h"
#include "bench/MeasuredRun.h"
#include "bench/PostingClients.h"
#include "bench/PostingMix.h"
#include "bench/Report.h"

#include "recount/DriftCheck.h"

#include <cstdio>
#include <iostream>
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
    LatencySummary quietLatency = summarize(quiet.postings, quiet.from, quiet.to);
    // The tills alone leave the drift as it was.
    recount::DriftReport afterBaseline = drift(live, scope);
    std::cout << " " << quiet.postings.size() << " postings, drift after: "
              << afterBaseline.drifts.size() << " values\n";
    if (settle) printDrifts(std::cout, afterBaseline);

    // 2. The tills during one correction, started before it and stopped when it ends.
    std::cout << "with the run: correcting while the clients post..." << std::flush;
    ChildCorrection busyRun;
    ClientsOutcome busy = runPostingClients(live.definitionFile, *mix, clients, shape.seed + 1, [&] {
        busyRun = correctInChild(live, kStrategy, product, timeLimit);
    });
    // The run's own stretch, as its clock saw it; a failed run has only the child's.
    SteadyClock::time_point runFrom = busy.from, runTo = busy.to;
    if (busyRun.exitStatus == 0) {
        runFrom = SteadyClock::time_point(std::chrono::nanoseconds(busyRun.figures["run_started_ns"]));
        runTo = SteadyClock::time_point(std::chrono::nanoseconds(busyRun.figures["run_ended_ns"]));
    }
    LatencySummary busyLatency = summarize(busy.postings, runFrom, runTo);
    // The run leaves none: whatever drifts now is a posting it lost, or its own failure.
    recount::DriftReport afterRun = drift(live, scope);
    std::cout << " exit status " << busyRun.exitStatus << ", " << busy.postings.size()
              << " postings, drift after: " << afterRun.drifts.size() << " values\n";
    printDrifts(std::cout, afterRun);

    // 3. The same run on a fresh copy of the same database, without tills.
    const ServerDatabase fresh = databases.add(describeDatabase(folder.path(), "quiet"));
    if (prepareCopy(backup.file, fresh, shape.forcedWrites, settle, scope, std::cout).drifts.size() !=
        driftBefore)
        throw std::runtime_error("the fresh copy does not drift as the first did: nothing to compare with");
    std::cout << "without clients: correcting..." << std::flush;
    ChildCorrection quietRun = correctInChild(fresh, kStrategy, product, timeLimit);
    std::cout << " exit status " << quietRun.exitStatus << "\n\n";

    std::cout << "posting clients (" << clients << ", at full speed; during the run: postings "
              << "started while it ran)\n";
    printLatency(std::cout, quietLatency, busyLatency);
    char conflicts[128];
    std::snprintf(conflicts, sizeof conflicts, "%-34s%14llu  %14llu\n\n", "till conflicts, run again (all)",
                  static_cast<unsigned long long>(quiet.conflicts), static_cast<unsigned long long>(busy.conflicts));
    std::cout << conflicts;

    std::cout << "correction, " << runName(product) << "\n";
    printComparison(std::cout, busyRun.figures, quietRun.figures, "with clients", "without");

    const std::size_t lost = afterRun.drifts.size();
    const int failures = (busyRun.exitStatus != 0) + (quietRun.exitStatus != 0);
    std::cout << "\ndrift before the run: " << driftBefore << " values"
              << (settle ? " (settled copy)" : " (the backup's, kept)") << "; after the baseline: "
              << afterBaseline.drifts.size() << "\n"
              << "postings committed: " << busy.postings.size() << " while the clients ran, "
              << busyLatency.postings << " of them during the run\n"
              << "postings lost (values drifted after the run, clients stopped): " << lost << "\n"
              << "run failures: " << failures << " (exit status " << busyRun.exitStatus
              << " with clients, " << quietRun.exitStatus << " without)\n"
              << "retries of the run: " << busyRun.figures["retries"] << "\n";
    for (const auto& f : quiet.failures) std::cout << "client failed in the baseline: " << f << "\n";
    for (const auto& f : busy.failures) std::cout << "client failed during the run: " << f << "\n";
    if (quietRun.figures["wall_ns"] > 0)
        std::cout << "wall time with clients / without: "
                  << static_cast<double>(busyRun.figures["wall_ns"]) / static_cast<double>(quietRun.figures["wall_ns"])
                  << "x\n";
    if (keep) std::cout << "kept in " << folder.path().string() << "\n";
    bool clientsFailed = !quiet.failures.empty() || !busy.failures.empty();
    bool baselineMoved = afterBaseline.drifts.size() != driftBefore;
    return lost != 0 || failures != 0 || baselineMoved || clientsFailed ? 1 : 0;
}

} // namespace vornel::bench
