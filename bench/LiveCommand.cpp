/*
 * Measures how a correction slows the tills that post at the same time, and whether it loses any
 * of their postings. One copy of a backup serves for a baseline with clients alone and then for
 * each run with clients; a second copy gets the same correction without clients. Both copies must
 * start with equally many drifting values, or the command gives up. Drift is counted after the
 * baseline and after each run with clients, the results gather in one LiveResults, and its verdict
 * becomes the exit status.
 */
#include "bench/Backup.h"
#include "bench/Commands.h"
#include "bench/DelayedLink.h"
#include "bench/LinkReport.h"
#include "bench/HotProducts.h"
#include "bench/LiveReport.h"
#include "bench/MeasuredRun.h"
#include "bench/PlantedDrift.h"
#include "bench/PostingClients.h"
#include "bench/PostingMix.h"
#include "bench/ProgramRun.h"

#include "recount/check/DriftCheck.h"

#include <iostream>
#include <thread>
#include <unistd.h>

namespace vornel::bench {
namespace {

// Used both to settle a copy and for the measured child. A program given with --program is not
// told of it.
constexpr auto kStrategy = Strategy::ChangedOnly;

// Every product, or the one given.
recount::DriftReport drift(const ServerDatabase& database, const std::optional<std::string>& product) {
    // The connection is local to one check and is destroyed on return, so it does not stay beside
    // the clients or the next correction.
    db::SqlConnection connection(database.definitionFile);
    return recount::checkDrift(connection, product ? recount::RunScope::oneProduct(*product) : recount::RunScope::allProducts());
}

void printDrifts(std::ostream& out, const recount::DriftReport& report, size_t limit = 20) {
    for (size_t i = 0; i < report.drifts.size() && i < limit; ++i) {
        const auto& d = report.drifts[i];
        out << "    " << d.product << " " << d.stockId.value_or("(product total)") << " " << d.column
            << ": stored " << d.stored.value_or("null") << ", documents say "
            << d.recomputed.value_or("null") << "\n";
    }
    // Says that the list was cut: with 25 drifts, 20 are printed and then the dots.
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
        // Only the settling goes without forced writes; the shape's setting is applied further
        // down, before anything is measured.
        setForcedWrites(copy, false);
        out << " settling..." << std::flush;
        measureCorrection(copy.definitionFile, kStrategy);
    }
    // Taken after the settling, so for a settled copy this should count zero, and the caller stops
    // if it does not.
    recount::DriftReport before = drift(copy, scope);
    setForcedWrites(copy, forced);
    // The restore's dirty pages are written back now, not during the measured commits.
    ::sync();
    out << " drift " << before.drifts.size() << " values (" << before.balanceRowsCompared
        << " balance rows, " << before.productRowsCompared << " products compared), forced writes "
        << (forcedWrites(copy) ? "on" : "off") << "\n";
    // In a settled copy any drift left is unexpected and worth listing. A kept drift is expected
    // and is only counted.
    if (settle) printDrifts(out, before);
    return before;
}

std::string runName(const std::optional<std::string>& product,
                    const std::optional<std::filesystem::path>& program) {
    std::string what = product ? "product " + *product + " (-a)" : "all products";
    return program ? what + " by " + program->string() : what;
}

} // namespace

int liveCommand(const std::vector<std::string>& args) {
    Options options(args, {"no-forced-writes", "keep", "keep-drift", "plant-drift"});
    const bool settle = !options.has("keep-drift");
    const int clients = static_cast<int>(options.integer("clients", 4));
    const auto baselineTime = std::chrono::duration<double>(options.number("baseline-seconds", 20));
    const std::chrono::seconds timeLimit(options.integer("time-limit", 1800));
    const int runCount = static_cast<int>(options.integer("runs", 1));
    if (runCount < 1) throw std::runtime_error("--runs must be at least 1");
    std::optional<std::string> product;
    if (options.has("product")) product = options.text("product", "");
    const int hot = static_cast<int>(options.integer("hot", 0));
    // Both options name the products to post to, so only one of them can hold.
    if (hot && product) throw std::runtime_error("--hot and --product do not go together");
    const bool plant = options.has("plant-drift");
    // Drift is planted on the target products, and without --hot or --product that list is empty.
    if (plant && !hot && !product) throw std::runtime_error("--plant-drift needs --hot N or --product ID");
    std::optional<std::filesystem::path> program;
    // Made absolute at once, so that the path no longer depends on the working folder.
    if (options.has("program")) program = std::filesystem::absolute(options.text("program", ""));
    // A settled store is checked whole; one that keeps its drift, where the run corrects.
    const std::optional<std::string> scope = settle ? std::nullopt : product;
    if (clients < 1) throw std::runtime_error("--clients must be at least 1");

    bool keep = options.has("keep");
    // The folder is declared before the databases. Destruction runs the other way round, so the
    // databases go first, while the folder their files lie in is still there.
    WorkFolder folder(options.text("dir", defaultWorkFolder().string()), keep);
    Databases databases(keep);
    // The shape comes with the backup, so the seed and forced writes used below are those the
    // backup carries.
    Backup backup = reuseOrGenerateBackup(options, folder.path(), databases, std::cout);
    const Shape& shape = backup.shape;
    std::cout << "\n" << shape.warehouses << " warehouses (one with \"/\") x " << shape.products
              << " products x " << shape.lines << " document lines, seed " << shape.seed
              << ", forced writes " << (shape.forcedWrites ? "on" : "off") << "; " << clients
              << " posting clients; " << (program ? "" : strategyName(kStrategy))
              << (program ? "" : " ") << "correction of " << runName(product, program) << "\n\n";

    // The correction: this program's measured child, or the given program as a store
    // runs it, each run with a journal folder of its own. Given a link, the correction
    // reaches its copy through it; the tills stay beside the server.
    std::optional<DelayedLink::Settings> linkSettings = linkAsked(options);
    // Declared outside the branch because `correct` uses it by reference for every run, up to the
    // one without clients.
    std::optional<DelayedLink> link;
    if (linkSettings) {
        link.emplace(*linkSettings);
        std::cout << "the correction goes through a link: " << describeLink(*link, *linkSettings) << "\n";
    }
    auto correct = [&](const ServerDatabase& database, const std::string& name,
                       const std::optional<std::filesystem::path>& timeline) {
        // Only the correction gets the address through the link. The clients and the drift checks
        // use the definition file of the database itself, so the delay does not touch them.
        const ServerDatabase reached = link ? reachedThrough(database, link->host()) : database;
        // The name keeps the runs apart: "run-1" writes to the folder "run-1-journal". The
        // timeline path goes only to this program's own child, not to a given program.
        ChildCorrection run =
            program ? runCorrectionProgram(*program, reached, product, timeLimit,
                                           folder.path() / (name + "-journal"))
                    : correctInChild(reached, kStrategy, product, timeLimit, timeline);
        // The round trips are picked by the run's start and end times, so this has to wait until
        // the run has returned its figures.
        if (link) addRoundTrips(run.figures, *link);
        return run;
    };

    LiveResults results;
    results.clients = clients;
    results.settled = settle;
    results.runName = runName(product, program);
    results.planted = plant;

    const ServerDatabase live = databases.add(describeDatabase(folder.path(), "live"));
    results.driftBefore =
        prepareCopy(backup.file, live, shape.forcedWrites, settle, scope, std::cout).drifts.size();
    // Drift found later is taken for lost postings, which holds only if the copy started with
    // none.
    if (settle && results.driftBefore != 0)
        throw std::runtime_error("the settled copy still drifts: nothing to measure");

    std::vector<std::string> targets;
    std::optional<PostingMix> mix;
    {
        // The block ends the connection before the clients start; the targets and the mix outlive
        // it.
        db::SqlConnection connection(live.definitionFile);
        // With neither option the targets stay empty, and the postings are then spread over the
        // products that the document lines name.
        if (product) targets = {*product};
        else if (hot) targets = hotProducts(connection, hot);
        mix.emplace(connection, targets, options.number("lendings", 0.1));
    }
    results.hotProducts = targets.size();
    if (hot) {
        std::cout << "hot spot: every posting goes to one of";
        for (const auto& p : targets) std::cout << " " << p;
        std::cout << ", in " << mix->warehouses().size() << " warehouses, no pause\n";
    } else {
        std::cout << "postings: sales of " << mix->saleProducts() << " products, lendings of "
                  << mix->lendingProducts() << ", as often as their document lines name them, in "
                  << mix->warehouses().size() << " warehouses\n";
    }
    // The same drift before every run, so that each writes what the tills hammer.
    auto plantOn = [&](const ServerDatabase& database) {
        recount::DriftReport planted =
            plantDrift(database.definitionFile, targets, mix->warehouses(), shape.seed);
        std::cout << "planted drift: the drift check finds " << planted.drifts.size() << " values\n";
        // The caller keeps this report to tell planted values from lost postings after the run.
        return planted;
    };

    // 1. The tills alone.
    std::cout << "baseline: " << clients << " clients for " << baselineTime.count() << " s..." << std::flush;
    // The clients post for as long as the callback takes, so the sleep sets the length of the
    // baseline.
    ClientsOutcome quiet = runPostingClients(live.definitionFile, *mix, clients, shape.seed, [&] {
        std::this_thread::sleep_for(baselineTime);
    });
    results.baseline =
        summarize(startedWithin(quiet.postings, quiet.from, quiet.to), quiet.to - quiet.from);
    results.clientFailures = quiet.failures;
    // The tills alone leave the drift as it was.
    recount::DriftReport afterBaseline = drift(live, scope);
    // Kept to be compared with the drift before it: a difference means that the tills alone moved
    // a stored value away from its documents, and the verdict is then a failure.
    results.driftAfterBaseline = afterBaseline.drifts.size();
    std::cout << " " << quiet.postings.size() << " postings, drift after: "
              << afterBaseline.drifts.size() << " values\n";
    if (settle) printDrifts(std::cout, afterBaseline);

    // 2. The tills during a correction, started before it and stopped when it ends; the
    // drift is checked after each run, since the next would mend what it lost.
    std::vector<PostingSample> duringRuns;
    std::chrono::duration<double> runTime{0};
    for (int r = 0; r < runCount; ++r) {
        LiveRun run;
        std::optional<recount::DriftReport> planted;
        if (plant) {
            // Planted before the clients start, and again for each run, because the previous
            // correction has mended the last planting.
            planted = plantOn(live);
            run.planted = planted->drifts.size();
        }
        std::cout << "with the run " << r + 1 << "/" << runCount << ": correcting while the clients post..."
                  << std::flush;
        const auto timelineFile = folder.path() / ("run-" + std::to_string(r + 1) + ".timeline");
        // The baseline used the seed itself, so the runs take the following ones: with seed 7,
        // three runs use 8, 9 and 10, and no run repeats the baseline's seed.
        ClientsOutcome busy = runPostingClients(
            live.definitionFile, *mix, clients, shape.seed + 1 + static_cast<std::uint64_t>(r),
            [&] { run.child = correct(live, "run-" + std::to_string(r + 1), timelineFile); });
        // The run's own stretch, as its clock saw it; a failed child has only ours.
        SteadyClock::time_point from = busy.from, to = busy.to;
        const Figures& f = run.child.figures;
        // Both ends or neither: one of the child's times paired with one of the clients' would
        // give a stretch that nobody measured.
        if (f.count("run_started_ns") && f.count("run_ended_ns")) {
            from = SteadyClock::time_point(std::chrono::nanoseconds(f.at("run_started_ns")));
            to = SteadyClock::time_point(std::chrono::nanoseconds(f.at("run_ended_ns")));
        }
        run.time = to - from;
        // The stretches are added up for the combined rate: runs of 10 s and 12 s make 22 s,
        // without the pauses between them.
        runTime += run.time;
        // Postings made while the child was starting or ending fall outside its stretch. They
        // count in run.postings but not in the latencies.
        std::vector<PostingSample> during = startedWithin(busy.postings, from, to);
        run.postingsDuring = during.size();
        run.during = summarize(during, run.time);
        duringRuns.insert(duringRuns.end(), during.begin(), during.end());
        if (std::filesystem::exists(timelineFile))
            countSlowPostings(readTimeline(timelineFile), during, results.slowByStatement);
        run.postings = busy.postings.size();
        results.clientFailures.insert(results.clientFailures.end(), busy.failures.begin(),
                                      busy.failures.end());
        // The run leaves none: whatever drifts now is a posting it lost, or its own failure.
        recount::DriftReport after = drift(live, scope);
        run.driftAfter = after.drifts.size();
        // With planted drift, a value still as it was planted was not reached by the run and is
        // not a lost posting, so notAsPlanted sets it aside. Otherwise each drifting value counts
        // as lost.
        run.lost = planted ? notAsPlanted(after, *planted) : after.drifts.size();
        std::cout << " exit status " << run.child.exitStatus << ", " << run.postings
                  << " postings, drift after: " << run.driftAfter << " values, " << run.lost
                  << " of them postings lost\n";
        if (!run.child.message.empty()) std::cout << "  " << run.child.message << "\n";
        printDrifts(std::cout, after);
        // Moved last, since the lines above still read the run.
        results.runs.push_back(std::move(run));
    }
    // Summarized from all the samples together, since percentiles of single runs cannot be
    // averaged into one.
    results.duringRuns = summarize(duringRuns, runTime);

    // 3. The same run on a fresh copy of the same database, without tills.
    const ServerDatabase fresh = databases.add(describeDatabase(folder.path(), "quiet"));
    // Only the number of drifting values is compared. With another number the correction would
    // have other work to do, and its time could not be set against the first copy's.
    if (prepareCopy(backup.file, fresh, shape.forcedWrites, settle, scope, std::cout).drifts.size() !=
        results.driftBefore)
        throw std::runtime_error("the fresh copy does not drift as the first did: nothing to compare with");
    // The same targets and seed as before, so that this run has the same planted values to write
    // as those with clients.
    if (plant) plantOn(fresh);
    std::cout << "without clients: correcting..." << std::flush;
    // No timeline is asked for, because no postings run here that could be matched with its
    // statements.
    results.quietRun = correct(fresh, "quiet", std::nullopt);
    std::cout << " exit status " << results.quietRun.exitStatus << "\n\n";

    printLiveReport(std::cout, results);
    if (keep) std::cout << "kept in " << folder.path().string() << "\n";
    // A measurement that completes but finds lost postings, drift or failed runs ends with 1, so a
    // script can tell it from a good one.
    return results.failed() ? 1 : 0;
}

} // namespace vornel::bench
