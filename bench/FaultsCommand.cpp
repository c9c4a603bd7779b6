/*
 * Runs the fault trials as a command: prepares one backup, puts each requested kind of fault
 * through its trials, and prints the summaries at the end. For each kind a run without a fault is
 * measured first, and the kill times or disk sizes of the later trials are drawn from its length
 * and journal size. One random generator passes through all kinds, so what a kind draws depends on
 * the kinds and trials before it. The exit status is 1 as soon as one trial failed, the measuring
 * runs included.
 */
#include "bench/Backup.h"
#include "bench/Commands.h"
#include "bench/FaultReport.h"
#include "bench/FaultTrial.h"
#include "bench/LinkReport.h"
#include "bench/PrivateServer.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

namespace vornel::bench {
namespace fs = std::filesystem;
namespace {

// Big enough that a run writes hundreds of values, small enough for many trials.
const std::vector<std::string> kDefaultShape{"--warehouses", "5", "--products", "1000", "--lines", "20000"};

// Splits at commas and keeps the order given; a kind named twice is run twice. Empty text yields
// no names and is refused here, while an empty name between two commas is refused by
// parseFaultKind.
std::vector<FaultKind> kindsFrom(const std::string& text) {
    std::vector<FaultKind> kinds;
    std::stringstream list(text);
    for (std::string name; std::getline(list, name, ',');) kinds.push_back(parseFaultKind(name));
    if (kinds.empty()) throw std::runtime_error("--kind needs client, server or disk");
    return kinds;
}

// The correction program built beside this one.
fs::path builtProgram() {
    // Linux gives the path of the running program through this link. Two steps up lead from the
    // program to the folder above its own: /build/bench/x gives /build/batch/vornel-batch.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "batch" / "vornel-batch";
}

// The trials of one kind: a run without a fault first, which sets how long a run takes
// and how large its journal grows, then the faults at random points within those.
std::vector<TrialOutcome> runTrials(FaultKind kind, int count, TrialSetup setup, std::mt19937_64& random) {
    // The server lives as long as this function, and one server serves all trials of the kind.
    // `setup` is a copy, so the pointer to the server set below never reaches the caller's setup
    // or the next kind.
    std::optional<PrivateServer> server;
    if (kind == FaultKind::Server) {
        server.emplace(setup.folder / "server", setup.firebirdRoot);
        std::cout << "a server of our own on " << server->host() << " (" << server->program().string() << ")\n";
        setup.server = &*server;
    }
    std::vector<TrialOutcome> trials;
    // Trial 0 carries the kind but neither a time nor a size, so it runs undisturbed on the same
    // server and in the same way as the trials it is the measure for.
    trials.push_back(runFaultTrial(setup, Fault{kind, std::nullopt, std::nullopt}, 0));
    printTrial(std::cout, trials.back());
    // A run that fails by itself changes nothing a fault could catch in the middle.
    if (trials.front().runExit != 0)
        throw std::runtime_error("the run without a fault ended with status " +
                                 std::to_string(trials.front().runExit) + ": nothing to measure");
    // Cut down to whole milliseconds: 2.3456 s becomes 2345.
    const auto runTime = std::chrono::milliseconds(static_cast<long long>(trials.front().runSeconds * 1000));
    // Raised to at least 4096 because the distribution below needs its upper bound to be no less
    // than its lower one. A journal of 1000 bytes leaves 4096 as the only size that can be drawn.
    const std::size_t journalBytes = std::max<std::uintmax_t>(trials.front().journalBytes, 4096);
    if (kind == FaultKind::Disk && trials.front().journalBytes <= 4096)
        std::cout << "the whole journal fits in one page of the file system, which never fills: "
                     "use a larger store\n";
    // Both bounds can be drawn: a journal of 9000 bytes gives sizes from 4096 to 9000, a run of
    // 2345 ms gives times from 0 to 2345. As runs differ in length, a late time may fall after the
    // end of the run, which then counts as not struck.
    for (int n = 1; n <= count; ++n) {
        Fault fault{kind, std::nullopt, std::nullopt};
        if (kind == FaultKind::Disk)
            fault.diskBytes = std::uniform_int_distribution<std::size_t>(4096, journalBytes)(random);
        else
            fault.after = std::chrono::milliseconds(
                std::uniform_int_distribution<long long>(0, runTime.count())(random));
        trials.push_back(runFaultTrial(setup, fault, n));
        printTrial(std::cout, trials.back());
    }
    return trials;
}

} // namespace

int faultsCommand(const std::vector<std::string>& args) {
    std::vector<std::string> withDefaults = kDefaultShape;
    withDefaults.insert(withDefaults.end(), args.begin(), args.end());
    Options options(withDefaults, {"no-forced-writes", "keep"});
    // The kinds and the number of trials are checked before the work folder and the backup, so a
    // mistyped kind does not cost the time of generating a database.
    const std::vector<FaultKind> kinds = kindsFrom(options.text("kind", "client,server,disk"));
    const int count = static_cast<int>(options.integer("trials", 5));
    if (count < 1) throw std::runtime_error("--trials must be at least 1");

    bool keep = options.has("keep");
    // The folder is declared before the databases, so these are destroyed first, while the folder
    // that holds their files still exists.
    WorkFolder folder(options.text("dir", defaultWorkFolder().string()), keep);
    Databases databases(keep);
    Backup backup = reuseOrGenerateBackup(options, folder.path(), databases, std::cout);
    const Shape& shape = backup.shape;

    TrialSetup setup;
    setup.backup = backup.file;
    setup.folder = folder.path();
    // Made absolute now, so the path no longer depends on the current directory when the program
    // is started later.
    setup.program = fs::absolute(options.text("program", builtProgram().string()));
    setup.forcedWrites = shape.forcedWrites;
    setup.timeLimit = std::chrono::seconds(options.integer("time-limit", 600));
    setup.link = linkAsked(options);
    // The server killed in the server trials: Debian's Firebird 3 unless a Firebird tree is named.
    const char* root = std::getenv("VORNEL_BENCH_FIREBIRD_ROOT");
    // getenv gives null for a variable that is not set, and a string cannot be made from null,
    // hence the empty text in its place. The option wins over the variable.
    setup.firebirdRoot = options.text("firebird-root", root ? root : "");
    std::cout << "\n" << shape.warehouses << " warehouses x " << shape.products << " products x "
              << shape.lines << " document lines with the backup's drift kept, forced writes "
              << (shape.forcedWrites ? "on" : "off") << "; " << setup.program.string() << "\n\n";

    // The default seed is fixed, so the generator gives the same sequence on each call; the points
    // still move with the measured run time and journal size.
    std::mt19937_64 random(static_cast<std::uint64_t>(options.integer("trial-seed", 1)));
    std::vector<std::pair<FaultKind, std::vector<TrialOutcome>>> results;
    // All kinds are finished before the first summary is printed, so the summaries stand together
    // below the lines of the single trials.
    for (FaultKind kind : kinds) results.emplace_back(kind, runTrials(kind, count, setup, random));

    bool failed = false;
    for (const auto& [kind, trials] : results) {
        printFaultSummary(std::cout, kind, trials);
        for (const auto& t : trials) failed = failed || t.failed();
    }
    std::cout << "\n" << (failed ? "FAILED: a changed value was not journaled, or the undo did not bring the state back"
                                  : "every changed value was journaled and every undo brought the state back")
              << "\n";
    if (keep) std::cout << "kept in " << folder.path().string() << "\n";
    return failed ? 1 : 0;
}

} // namespace vornel::bench
