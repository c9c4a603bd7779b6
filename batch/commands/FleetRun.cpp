/*
 * Runs one command on many stores from a pool of threads and gathers a result for each. A worker
 * takes the next index under the mutex, runs that store with its own options and log, and puts the
 * index in `ended`. The calling thread wakes when a store ends, or after 200 ms, passes finished
 * results to the callback and cancels runs past their limit. A worker writes only the result of
 * the index it took, and the caller reads it once the index has come through `ended`. fleetStatus
 * reduces the results to one exit status.
 */
#include "batch/commands/FleetRun.h"

#include "batch/commands/Commands.h"
#include "batch/commands/DefinitionFile.h"
#include "batch/commands/FailureReport.h"
#include "batch/commands/FleetStoreSettings.h"
#include "batch/console/RunConsole.h"

#include "db/ConnectionDefinition.h"
#include "db/StopSignals.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace vornel::batch {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A stream that takes everything and keeps nothing: a store's report on "standard output".
class Discard : public std::streambuf {
protected:
    // Both overrides report success, so the stream never goes bad: not_eof keeps a character equal
    // to EOF from reading as a failure, and xsputn claims the whole block as written.
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The last line the run wrote as its own error: what it says of a product or warehouse
// it was given that is not there, which it tells no other way.
std::string lastErrorLine(const std::string& log) {
    std::istringstream lines(log);
    std::string last;
    // The prefix is 14 characters long, so substr(14) leaves the message alone. Later matches
    // replace earlier ones, and a log without one gives an empty string.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("vornel-batch: ", 0) == 0) last = line.substr(14);
    return last;
}

// Every path of the store's files as its source names them: under the units the
// definitions are private copies in a temporary folder, which no output may name.
std::string namedAsShown(std::string text, const FleetStore& store) {
    const std::pair<std::string, std::string> names[] = {{store.definition.string(), store.shown},
                                                         {store.settings.string(), store.settingsShown}};
    // The search goes on behind the inserted name. If "a.ini" is shown as "x/a.ini", searching
    // from the same place would find it again without end. An empty path would match everywhere
    // and is skipped.
    for (const auto& [path, shown] : names)
        for (size_t at = text.find(path); !path.empty() && at != std::string::npos;
             at = text.find(path, at + shown.size()))
            text.replace(at, path.size(), shown);
    return text;
}

// The database the definition names, for the summary; empty when it cannot be read (the
// store's run then says why).
std::string definitionDatabase(const fs::path& definition) {
    try {
        return db::readConnectionDefinition(definition, db::kConnectionName).get("Database").value_or("");
    } catch (const std::exception&) {
        // Left empty rather than thrown, because the name only serves the summary and must not
        // keep the store from its run.
        return {};
    }
}

// A setting in the store's file wins even when it is blank. With a fleet limit of 50, a file
// without the setting gives 50, and one that sets it to nothing gives no limit.
StoreLimit limit(const CountSetting& own, const std::optional<long long>& fleet) {
    return own.given ? StoreLimit{own.count, true} : StoreLimit{fleet, false};
}

// Makes the options of a single run from the fleet's: the fleet's own settings are removed, and
// the output is quiet text without the fleet's report files. `result` must already hold the limits
// read from the store's settings file.
Options storeOptions(const Options& fleet, const StoreResult& result, const FleetSettings& settings) {
    const FleetStore& store = result.store;
    Options options = fleet;
    options.fleet.reset();
    options.settings.reset();
    options.notifyDrift.reset();
    // Only a correction takes the limit settled for the store; a check or an explanation keeps
    // what the command line gave.
    if (!fleet.check && !fleet.explain) options.maxChanges = result.maxChanges.count;
    options.connections = store.definition;
    options.store = store.name; // its journal's, as --store gives a single run's
    options.format = Format::Text;
    options.quiet = true;
    options.verbose = false;
    options.logFile.reset();
    options.reports.clear();
    if (settings.reportDir) {
        const std::string stem = store.name + "-" + settings.day;
        // A check's page and JSON where the nightly history finds them; a correction's page.
        if (fleet.explain) {
            // In each branch the page comes first, because runStore takes the first path as the
            // store's report.
            options.reports.push_back(*settings.reportDir / (stem + "-explain.html"));
            options.reports.push_back(*settings.reportDir / (stem + "-explain.json"));
        } else if (fleet.check) {
            options.reports.push_back(*settings.reportDir / (stem + ".html"));
            options.reports.push_back(*settings.reportDir / (stem + ".json"));
        } else {
            options.reports.push_back(*settings.reportDir / (stem + "-changes.html"));
            options.reports.push_back(*settings.reportDir / (stem + "-changes.json"));
        }
    }
    return options;
}

// One slot for each store, at the same index as its result. `started` and `active` are read and
// written under runFleet's mutex. A run holds the address of its canceller, so the vector of slots
// must not grow or move while workers run.
struct Running {
    Clock::time_point started;
    RunCanceller canceller;
    bool active = false;
};

} // namespace

FleetMode fleetMode(const Options& options) {
    // An explanation wins when both options are set, in the same order in which runStore picks the
    // command.
    return options.explain ? FleetMode::Explain : options.check ? FleetMode::Check : FleetMode::Correction;
}

std::vector<StoreResult> runFleet(const std::vector<FleetStore>& stores, const Options& options,
                                  const FleetSettings& settings,
                                  const std::function<void(const StoreResult&, std::size_t done)>& finished) {
    std::vector<StoreResult> results(stores.size());
    for (size_t i = 0; i < stores.size(); ++i) results[i].store = stores[i];
    std::vector<Running> running(stores.size());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> ended; // indexes not yet told to `finished`
    size_t next = 0;

    auto runStore = [&](size_t i) {
        StoreResult& result = results[i];
        const FleetStore& store = stores[i];
        const Clock::time_point started = Clock::now();
        std::ostringstream log;
        std::string said; // the run's failure, as it wrote it
        // Gives the store its failure without a run: the status it sets is no longer below zero,
        // which makes the test further down pass the run by.
        auto notRun = [&](const std::string& why) {
            log << "vornel-batch: " << why << "; not run\n";
            said = why;
            result.status = kFailed;
        };
        if (store.problem) {
            notRun(*store.problem);
        } else {
            result.database = definitionDatabase(store.definition);
            try {
                const StoreSettings own = readStoreSettings(store.settings);
                result.hasSettings = own.found;
                result.maxChanges = limit(own.maxChanges, options.maxChanges);
                result.notifyDrift = limit(own.notifyDrift, options.notifyDrift);
            } catch (const std::exception& e) {
                // A settings file that cannot be understood stops this store; running it under the
                // fleet's limits could allow more changes than the file meant to.
                notRun(failureText(e));
            }
        }
        // Still below zero means that neither the definition nor the settings have ruled the run
        // out.
        if (result.status < 0) {
            const Options run = storeOptions(options, result, settings);
            if (auto warning = readableByOthersWarning(store.definition)) {
                log << "vornel-batch: " << *warning << '\n';
                result.warnings.push_back(namedAsShown(*warning, store));
            }
            Discard discard;
            std::ostream out(&discard);
            RunOutcome outcome;
            const RunConsole console{out, log, false, false, &running[i].canceller, &outcome};
            // Keeps a standard exception within this store. One that left the thread's function
            // would end the whole program through std::terminate.
            result.status = reportingFailures(
                run, out, log,
                [&] {
                    return run.explain ? runExplain(run, console)
                           : run.check ? runCheck(run, console)
                                       : runCorrection(run, console);
                },
                &said);
            result.values = outcome.values;
            result.journal = outcome.journal;
            // The thrown failure comes first, then the refusal in the outcome, then the last error
            // line of the log. The last serves commands that return a failing status without
            // throwing, as runExplain does for an unknown product.
            if (said.empty()) said = outcome.refusal;
            if (said.empty() && result.status != kDone && result.status != kDrift) said = lastErrorLine(log.str());
            // With an error code, a path that cannot be looked at counts as no report instead of
            // throwing in the worker.
            std::error_code error;
            if (!run.reports.empty() && fs::exists(run.reports.front(), error))
                result.report = run.reports.front().string();
        }
        // A cancelled run counts as timed out only when no stop signal has come. It is then failed
        // whatever status it returned, and the limit's text replaces the error that the
        // cancellation caused.
        result.timedOut = running[i].canceller.cancelled() && !db::StopSignals::received();
        if (result.timedOut) {
            said = "stopped after the store's limit of " + std::to_string(settings.storeLimit.count()) + " s";
            log << "vornel-batch: " << said << '\n';
            result.status = kFailed;
        }
        result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (!endedAsAsked(storeState(result, fleetMode(options)))) result.message = namedAsShown(said, store);
        // A store that was not run has its one line in the summary; its name may be no file name.
        if (settings.reportDir && !store.problem) {
            // The name holds the day alone, so a second run on one day replaces the log of the
            // first.
            const fs::path file = *settings.reportDir / (store.name + "-" + settings.day + ".log");
            std::ofstream written(file, std::ios::trunc);
            // The flush makes a write error show in the stream's state before it is tested;
            // otherwise a log cut short by a full disk could be named as written.
            written << namedAsShown(log.str(), store) << std::flush;
            if (written) result.log = file.string();
            else result.warnings.push_back("cannot write the log " + file.string());
        }
    };

    auto worker = [&] {
        for (;;) {
            size_t i;
            {
                // The index, the start time and `active` change under one lock. If `next` moved
                // first, the caller could see no store at work and none left, and stop waiting
                // while this one was about to start.
                std::lock_guard lock(mutex);
                // A stop signal starts no more stores.
                if (next >= stores.size() || db::StopSignals::received()) return;
                i = next++;
                running[i].started = Clock::now();
                running[i].active = true;
            }
            // Run without the lock, so that the other workers and the time limits go on meanwhile.
            runStore(i);
            {
                std::lock_guard lock(mutex);
                // Cleared together with the entry in `ended`, so the caller never sees a store
                // that is neither at work nor ready to be told.
                running[i].active = false;
                ended.push_back(i);
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    // At least one thread and no more than stores: 4 jobs for 2 stores give 2 threads, and 0 jobs
    // give 1.
    const size_t jobs = std::max<size_t>(1, std::min(settings.jobs, stores.size()));
    for (size_t j = 0; j < jobs; ++j) workers.emplace_back(worker);

    // This thread keeps the time limits and tells of each store as it ends.
    size_t told = 0;
    std::unique_lock lock(mutex);
    while (told < stores.size()) {
        // A wake without cause does no harm, as the loop looks at everything again. The timeout is
        // what lets a limit be noticed while no store ends, up to about 200 ms late.
        changed.wait_for(lock, std::chrono::milliseconds(200));
        // The callback runs with the mutex held, so no worker can take or end a store until it
        // returns; it should be short.
        for (size_t i : ended) finished(results[i], ++told);
        ended.clear();
        const Clock::time_point now = Clock::now();
        for (Running& r : running)
            if (r.active && !r.canceller.cancelled() && now - r.started > settings.storeLimit) r.canceller.cancel();
        bool working = false;
        for (const Running& r : running) working |= r.active;
        // After a stop signal the stores not yet taken never end, so `told` cannot reach the full
        // count. The loop leaves once the running ones are done.
        if (!working && (next >= stores.size() || db::StopSignals::received())) break;
    }
    for (size_t i : ended) finished(results[i], ++told);
    // Workers need the mutex to find that no store is left, so joining them with it held would
    // wait for ever.
    lock.unlock();
    for (std::thread& t : workers) t.join();
    return results;
}

int fleetStatus(const std::vector<StoreResult>& results) {
    if (int signal = db::StopSignals::received()) return db::StopSignals::exitStatus(signal);
    // The worst store's: a failure, then duplicate rows, then a refusal, then drift.
    auto rank = [](int status) {
        // Ranks by gravity, since the numbers themselves are in another order: drift is 3 and a
        // failure 1, yet the failure must win.
        switch (status) {
        case kDone: return 0;
        case kDrift: return 1;
        case kTooManyChanges: return 2;
        case kDuplicateBalanceRows: return 3;
        default: return 4;
        }
    };
    int status = kDone;
    for (const StoreResult& r : results) {
        // A status outside these four, such as kBadUsage, counts as kFailed. Drift in one store
        // and kBadUsage in another therefore give kFailed for the fleet.
        const int own = r.status == kTooManyChanges || r.status == kDuplicateBalanceRows || r.status == kDrift ||
                                r.status == kDone
                            ? r.status
                            : kFailed;
        if (rank(own) > rank(status)) status = own;
    }
    return status;
}

} // namespace vornel::batch
