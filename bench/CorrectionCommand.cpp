/*
 * Measures one correction run and reports it as named integers. The command parses its options,
 * measureCorrection does the work, and the figures go to standard output, where a parent process
 * can read them. Inside the measurement the order is fixed: prepare, probe, counters, run,
 * counters, probe. The connection's observer feeds each statement to the phase clock, and to the
 * timeline if there is one, while the run is going on.
 */
#include "bench/BenchProgress.h"
#include "bench/CommitProbe.h"
#include "bench/Commands.h"
#include "bench/EveryRowCorrection.h"
#include "bench/MeasuredRun.h"
#include "bench/Options.h"

#include "db/Database.h"
#include "recount/run/CorrectionRun.h"

#include <iostream>
#include <stdexcept>
#include <sys/resource.h>

namespace vornel::bench {
namespace {

// For example, 2 s and 500 µs give 2,000,500,000 ns.
std::int64_t nanoseconds(const timeval& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(t.tv_usec) * 1000;
}

rusage usage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u;
}

} // namespace

Strategy parseStrategy(const std::string& name) {
    if (name == "every-row") return Strategy::EveryRow;
    if (name == "changed-only") return Strategy::ChangedOnly;
    throw std::runtime_error("unknown strategy " + name + " (every-row or changed-only)");
}

// Must stay the inverse of parseStrategy, because correctInChild puts this name on the command
// line that the child parses.
const char* strategyName(Strategy strategy) {
    return strategy == Strategy::EveryRow ? "every-row" : "changed-only";
}

Figures measureCorrection(const std::filesystem::path& definitionFile,
                          Strategy strategy,
                          const std::optional<std::string>& product,
                          std::vector<TimedStatement>* timeline,
                          const std::optional<std::filesystem::path>& journalFolder) {
    db::Database database(definitionFile);
    PhaseClock clock;
    BenchProgress window(clock);
    recount::CorrectionRun run(database, product ? recount::RunScope::oneProduct(*product) : recount::RunScope::allProducts(),
                               window, window);
    if (journalFolder) run.journalTo({*journalFolder, "vornel-bench", 90});

    // The window's start-up probe comes first and is not part of the run.
    run.prepare();
    auto& connection = database.connection();
    const CommitLatency latencyBefore = probeCommitLatency(connection);
    // Read after the first probe, and again before the second, so that the probes' own updates and
    // commits stay out of the differences.
    const auto before = connection.counters();
    // The observer holds references to the local clock and the caller's timeline, so it is removed
    // once the run is over, before the second probe could add its updates to either.
    connection.setObserver([&](std::string_view sql, std::chrono::nanoseconds took) {
        clock.statement(sql, took);
        // The call comes with the time already taken, so the start is worked out backwards: now
        // minus `took`.
        if (timeline) timeline->push_back({PhaseClock::Clock::now() - took, took, statementLabel(sql)});
    });

    // The readings are nested: processor usage is read outside the wall time, and the wall time
    // encloses the phase clock. The phases therefore cannot add up to more than the wall time
    // through work done here.
    rusage startUsage = usage();
    auto started = PhaseClock::Clock::now();
    clock.start();
    if (strategy == Strategy::EveryRow) correctEveryRow(run.context());
    else run.correct();
    clock.stop();
    auto wall = PhaseClock::Clock::now() - started;
    rusage endUsage = usage();
    connection.setObserver(nullptr);
    const auto after = connection.counters();
    const CommitLatency latencyAfter = probeCommitLatency(connection);

    Figures f;
    f["wall_ns"] = std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count();
    f["cpu_user_ns"] = nanoseconds(endUsage.ru_utime) - nanoseconds(startUsage.ru_utime);
    f["cpu_sys_ns"] = nanoseconds(endUsage.ru_stime) - nanoseconds(startUsage.ru_stime);
    f["cpu_ns"] = f["cpu_user_ns"] + f["cpu_sys_ns"];
    // This is the peak of the process so far, not a difference, so preparation and the first probe
    // count too. A process of its own for each run keeps an earlier run's peak out of it.
    f["maxrss_kb"] = endUsage.ru_maxrss;
    f["statements"] = static_cast<std::int64_t>(after.statements - before.statements);
    f["commits"] = static_cast<std::int64_t>(after.commits - before.commits);
    f["retries"] = static_cast<std::int64_t>(after.retries - before.retries);
    // The monotonic clock is one for the whole machine: a parent can place the run among
    // its own events.
    f["run_started_ns"] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              started.time_since_epoch()).count();
    f["run_ended_ns"] = f["run_started_ns"] + f["wall_ns"];
    f["log_lines"] = static_cast<std::int64_t>(window.logLines());
    f["log_bytes"] = static_cast<std::int64_t>(window.logBytes());
    f["notices"] = static_cast<std::int64_t>(window.notices());
    f["gauge_steps"] = static_cast<std::int64_t>(window.gaugeSteps());
    f["pauses"] = static_cast<std::int64_t>(window.pauses());
    f["pause_ms"] = window.pauseTime().count();
    f["split_return_flag"] = run.splitReturns() ? 1 : 0;
    // The key is there only when the run has a journal, so a missing key means no journal and zero
    // means an empty one.
    if (const auto& journal = run.journalFile())
        f["journal_values"] = static_cast<std::int64_t>(recount::JournalReader(*journal).rows());
    f["commit_before_median_us"] = latencyBefore.median.count();
    f["commit_before_p90_us"] = latencyBefore.p90.count();
    f["commit_after_median_us"] = latencyAfter.median.count();
    f["commit_after_p90_us"] = latencyAfter.p90.count();
    for (size_t p = 0; p < kPhaseCount; ++p) {
        Phase phase = static_cast<Phase>(p);
        f[phaseWallKey(phaseName(phase))] = clock.wall(phase).count();
        for (size_t k = 0; k < kKindCount; ++k) {
            StatementKind kind = static_cast<StatementKind>(k);
            const Tally& t = clock.tally(phase, kind);
            // Pairs without a statement are left out, so a reader must take a missing key as zero.
            // The wall time of a phase is written even when it had no statements.
            if (t.count == 0) continue;
            f[statementCountKey(phaseName(phase), kindName(kind))] = static_cast<std::int64_t>(t.count);
            f[statementTimeKey(phaseName(phase), kindName(kind))] = t.time.count();
        }
    }
    return f;
}

int correctCommand(const std::vector<std::string>& args) {
    Options options(args, {});
    auto strategy = parseStrategy(options.text("strategy", "changed-only"));
    std::optional<std::string> product;
    if (options.has("product")) product = options.text("product", "");
    std::optional<std::filesystem::path> journal;
    if (options.has("journal")) journal = options.text("journal", "");
    std::vector<TimedStatement> timeline;
    bool timed = options.has("timeline");
    Figures f = measureCorrection(options.required("definition"), strategy, product,
                                  timed ? &timeline : nullptr, journal);
    // The timeline is collected in memory and written after the measurement, so writing the file
    // costs the run nothing.
    if (timed) writeTimeline(options.required("timeline"), timeline);
    writeFigures(std::cout, f);
    return 0;
}

} // namespace vornel::bench
