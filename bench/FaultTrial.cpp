/*
 * Carries out one trial of a fault against a freshly restored copy of the database and gathers
 * what came of it. The state of the copy is read three times: before the run, after it, and after
 * the undo; the first reading is what both later ones are compared with. The program is reached
 * through a delayed link when one is asked for, while the harness talks to the copy directly. A
 * client fault is a time limit on the process, a server fault a kill from this thread while the
 * run goes on in another, and a disk fault a small file system under the journal folder.
 */
#include "bench/FaultTrial.h"

#include "bench/DelayedLink.h"
#include "bench/PrivateServer.h"
#include "bench/ProgramRun.h"
#include "bench/Server.h"
#include "bench/TmpfsMount.h"

#include "recount/journal/JournalFolder.h"
#include "support/ChildProcess.h"

#include "db/SqlConnection.h"

#include <future>
#include <thread>
#include <stdexcept>
#include <unistd.h>

namespace vornel::bench {
namespace fs = std::filesystem;
namespace {

struct ProgramEnd {
    int exit = -1;
    double seconds = 0;
    std::string errors;
    bool struck = false; // the fault came while the program ran
};

// Both the run and its undo go through here. The journal folder is named in the environment as
// well as in the arguments the callers pass.
ProgramEnd runProgram(const TrialSetup& setup, const std::vector<std::string>& args,
                      const fs::path& journalFolder,
                      std::optional<std::chrono::milliseconds> killAfter) {
    support::ProcessOptions options;
    options.environment = {{"VORNEL_CONNECTIONS", std::nullopt},
                           {"VORNEL_JOURNAL_DIR", journalFolder.string()}};
    // Killing the program is done by the time limit itself: a `killAfter` of 1500 ms takes the
    // place of the setup's limit for this one process.
    options.timeLimit = killAfter.value_or(setup.timeLimit);
    const auto started = std::chrono::steady_clock::now();
    support::ProcessResult r = support::runProcess(setup.program.string(), args, options);
    // An exit status of -1 counts as a struck fault only if a kill was asked for; a run stopped by
    // the ordinary time limit also has no `struck` mark.
    return {r.exitStatus,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            std::move(r.errors), killAfter && r.exitStatus == -1};
}

// The run, with its fault.
ProgramEnd correct(const TrialSetup& setup, const Fault& fault, const ServerDatabase& copy,
                   const fs::path& journalFolder) {
    const std::vector<std::string> args{"correct", "--connections", copy.definitionFile.string(),
                                        "--journal-dir", journalFolder.string()};
    // Without a time in the fault, as in the measuring run, this falls back on the setup's time
    // limit and nothing strikes.
    if (fault.kind == FaultKind::Client)
        return runProgram(setup, args, journalFolder, fault.after);
    if (fault.kind == FaultKind::Server && fault.after) {
        // The lambda holds references to locals of this function, so the future has to be finished
        // before they go; run.get() below sees to that.
        auto run = std::async(std::launch::async,
                              [&] { return runProgram(setup, args, journalFolder, std::nullopt); });
        // A timeout means the program was still busy when the moment came. If it ended earlier,
        // the server is not killed and the trial is reported as not struck.
        const bool struck = run.wait_for(*fault.after) == std::future_status::timeout;
        if (struck) setup.server->kill();
        // The program's end is awaited while the server is still down, so it cannot carry on
        // against a restarted one. The server has to be up again before returning, since the
        // caller connects to the copy next.
        ProgramEnd end = run.get();
        setup.server->start();
        end.struck = struck;
        return end;
    }
    // Disk trials and runs without a fault come here. The full file system needs no action during
    // the run; a run on a limited disk that ends with any status but 0 counts as struck.
    ProgramEnd end = runProgram(setup, args, journalFolder, std::nullopt);
    // A full disk shows in the journal: it is shorter than the file system allows.
    end.struck = fault.diskBytes.has_value() && end.exit != 0;
    return end;
}

// A killed program's last request goes on in the server: a commit it had sent still lands
// after the program is gone. The state is read once the server has let go of every
// attachment but ours (the copy is the trial's own); returns how long that took.
double waitUntilAlone(const ServerDatabase& copy) {
    // Connects with the direct definition of the copy. This attachment would be counted too, which
    // is why the query leaves out CURRENT_CONNECTION; the system flag leaves out the server's own
    // internal attachments.
    db::SqlConnection connection(copy.definitionFile);
    connection.open();
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::seconds(60);
    for (;;) {
        // Each statement is a transaction of its own, so each sees the monitoring tables anew.
        db::ResultSet others = connection.execute(
            "SELECT COUNT(*) FROM MON$ATTACHMENTS"
            " WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
        if (others.at(0, 0) == "0") break;
        // The time is checked after a query has found others, so even a slow server is asked at
        // least once before the trial is given up.
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the killed program's attachment did not end within 60 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

} // namespace

FaultKind parseFaultKind(const std::string& name) {
    if (name == "client") return FaultKind::Client;
    if (name == "server") return FaultKind::Server;
    if (name == "disk") return FaultKind::Disk;
    throw std::runtime_error("unknown fault kind \"" + name + "\" (client, server or disk)");
}

// The names are the ones parseFaultKind accepts, and they also go into the file names of a trial.
// The final return covers a value outside the enumeration.
const char* faultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Client: return "client";
    case FaultKind::Server: return "server";
    case FaultKind::Disk: return "disk";
    }
    return "?";
}

TrialOutcome runFaultTrial(const TrialSetup& setup, const Fault& fault, int number) {
    if (fault.kind == FaultKind::Server && !setup.server)
        throw std::runtime_error("killing the server needs a server of our own");
    TrialOutcome outcome;
    outcome.number = number;
    outcome.fault = fault;
    const std::string stem = std::string(faultKindName(fault.kind)) + "-" + std::to_string(number);
    // Declared before the mount and the link, so it is destroyed after both, and `copy` refers to
    // an entry that lives to the end of the trial.
    Databases databases(false);
    const ServerDatabase& copy = databases.add(
        setup.server ? describeDatabase(setup.folder, stem, setup.server->host())
                     : describeDatabase(setup.folder, stem));
    restoreDatabase(setup.backup, copy);
    setForcedWrites(copy, setup.forcedWrites);
    // The restore's pages reach the disk now, not during the run.
    ::sync();
    const StoreState before = readStoreState(copy.definitionFile);

    const fs::path journalFolder = setup.folder / (stem + "-journal");
    std::optional<TmpfsMount> disk;
    if (fault.diskBytes) disk.emplace(journalFolder, *fault.diskBytes);
    std::optional<DelayedLink> link;
    if (setup.link) {
        DelayedLink::Settings settings = *setup.link;
        // With a server of our own, the link must lead to that server's port instead of the one in
        // the settings.
        if (setup.server) settings.serverPort = static_cast<std::uint16_t>(setup.server->port());
        link.emplace(settings);
    }
    // The program's way to the copy; the harness reads and compares it directly.
    const ServerDatabase programCopy = link ? reachedThrough(copy, link->host()) : copy;
    ProgramEnd run = correct(setup, fault, programCopy, journalFolder);
    if (link) outcome.runRoundTrips = link->total().roundTrips;
    outcome.runExit = run.exit;
    outcome.runSeconds = run.seconds;
    outcome.struck = run.struck;
    // A killed run has -1 and a good one 0; only a run that ended by itself with an error has a
    // message worth taking.
    if (run.exit > 0) outcome.runMessage = failureMessage(run.errors);
    // This has to come before the state is read, or a commit still under way could land between
    // the reading and the comparison.
    outcome.attachmentLingered = waitUntilAlone(copy);

    const StateDifference changed = compareStates(before, readStoreState(copy.definitionFile));
    std::vector<fs::path> journals = recount::journalFiles(journalFolder);
    JournalRows rows;
    if (!journals.empty()) {
        outcome.journalFound = true;
        outcome.journalBytes = fs::file_size(journals.front());
        // If reading throws, `rows` stays empty and the trial goes on to the undo. The recorded
        // problem alone is enough to make failed() true.
        try {
            rows = readJournalRows(journals.front());
        } catch (const std::exception& e) {
            outcome.journalProblem = e.what();
        }
        outcome.journalRows = rows.rows.size();
        outcome.tornRows = rows.torn;
    }
    outcome.coverage = journalCoverage(changed, rows);

    if (outcome.journalFound) {
        // The undo's own journal goes elsewhere: the run's folder may be full.
        const fs::path undoFolder = setup.folder / (stem + "-undo");
        outcome.undoExit = runProgram(setup,
                                      {"--connections", programCopy.definitionFile.string(), "--undo",
                                       journals.front().string(), "--journal-dir", undoFolder.string()},
                                      undoFolder, std::nullopt)
                               .exit;
        // The link's total runs on across both programs, so the run's share is taken off: 900
        // after the run and 1400 after the undo give 500. runRoundTrips has a value whenever there
        // is a link.
        if (link) outcome.undoRoundTrips = link->total().roundTrips - *outcome.runRoundTrips;
        std::error_code ec;
        fs::remove_all(undoFolder, ec);
    }
    // Compared even when there was no journal and so no undo; changes the run made without one
    // then show up as differences.
    outcome.afterUndo = compareStates(before, readStoreState(copy.definitionFile));
    // The mount has to go before its folder, because a directory cannot be removed while a file
    // system is mounted on it.
    disk.reset();
    std::error_code ec;
    fs::remove_all(journalFolder, ec);
    return outcome;
}

} // namespace vornel::bench
