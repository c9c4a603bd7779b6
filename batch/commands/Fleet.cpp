/*
 * Runs a check, correction or explanation over a fleet of stores and reports on the whole. The
 * stores are listed first and a correction may have to be confirmed; runFleet then does the work
 * while a callback writes a line for each store as it ends. The results go to the fleet's pages in
 * the report folder, then to standard output in the chosen format, and fleetStatus gives the exit
 * status. Progress and summary go to standard error, which leaves standard output to the report.
 */
#include "batch/commands/Commands.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/commands/CorrectionQuestion.h"
#include "batch/commands/FleetRun.h"
#include "batch/report/FleetSummary.h"
#include "batch/report/Plural.h"
#include "batch/report/ReportFile.h"
#include "batch/report/RunSummary.h"
#include "batch/console/TerminalText.h"

#include "recount/journal/Journal.h"
#include "recount/journal/JournalFormat.h"

#include <cstdlib>
#include <iostream>

namespace vornel::batch {
namespace {

constexpr long long kDefaultStoreSeconds = 1800;
// Each store's work runs on its own server; four at a time keeps a server that holds
// several stores' databases gentle and the client's cores and memory small.
constexpr long long kDefaultJobs = 4;

// The option wins over the environment variable, and that over the default. An empty variable
// counts as unset, but one that is no whole number throws, so a mistyped limit does not quietly
// become 1800 seconds.
long long storeSeconds(const Options& options) {
    if (options.storeSeconds) return *options.storeSeconds;
    const char* setting = std::getenv("VORNEL_FLEET_STORE_SECONDS");
    if (!setting || !*setting) return kDefaultStoreSeconds;
    if (auto seconds = wholeNumber(setting, 1)) return *seconds;
    throw UsageError(std::string("VORNEL_FLEET_STORE_SECONDS=\"") + setting + "\" is not a count of seconds");
}

} // namespace

int runFleetCommand(const Options& options, std::istream* answers) {
    // Taken before the stores are listed, so the fleet's seconds include the wait for an answer to
    // the question below.
    const auto started = std::chrono::steady_clock::now();
    const std::vector<FleetStore> stores = fleetStores(*options.fleet, options.settings);
    // A null `answers` means that nobody is asked. Checks and explanations are not asked about
    // either.
    if (answers && fleetMode(options) == FleetMode::Correction && !stores.empty()) {
        std::vector<std::string> names;
        for (const FleetStore& store : stores) names.push_back(store.name);
        if (!fleetCorrectionConfirmed(names, *answers, std::cerr)) {
            std::cerr << "vornel-batch: nothing changed\n";
            // Declining is no failure, so the status is kDone.
            return kDone;
        }
    }
    FleetSettings settings;
    settings.jobs = static_cast<size_t>(options.jobs.value_or(kDefaultJobs));
    settings.storeLimit = std::chrono::seconds(storeSeconds(options));
    settings.reportDir = options.reportDir;
    // Taken once, so the files of all stores and the fleet's pages bear one date even when the run
    // passes midnight.
    settings.day = recount::journal_format::timeText(std::chrono::system_clock::now(), "%Y%m%d", false);
    // Done before a store is started: a folder that cannot be made throws here, while no store has
    // been changed.
    if (settings.reportDir) std::filesystem::create_directories(*settings.reportDir);

    FleetFacts facts;
    facts.mode = fleetMode(options);
    facts.time = recount::journalTimeNow();
    facts.version = VORNEL_VERSION;
    // With 3 stores and 4 jobs this is 3, as runFleet starts no more threads than there are
    // stores.
    facts.jobs = std::min(settings.jobs, stores.size());
    std::cerr << Priority::Info << "fleet: " << counted(stores.size(), "store") << " from "
              << terminalText(options.fleet->string()) << ", " << facts.jobs << " at a time\n";
    const std::vector<StoreResult> results =
        runFleet(stores, options, settings, [&](const StoreResult& r, size_t done) {
            const std::string state = storeState(r, facts.mode);
            // A state other than these three, drift included, is told as a warning.
            const bool bad = state != "clean" && state != "corrected" && state != "explained";
            const std::string message = storeMessage(r, facts.mode);
            for (const std::string& warning : r.warnings)
                std::cerr << Priority::Warning << "fleet: " << terminalText(r.store.name) << ": " << terminalText(warning)
                          << '\n';
            std::cerr << (bad ? Priority::Warning : Priority::Info) << "fleet: " << done << "/" << stores.size()
                      << " " << terminalText(r.store.name) << " " << state;
            if (r.values) std::cerr << ", " << *r.values << (facts.check() ? " values differing" : " values changed");
            std::cerr << ", " << secondsNumber(r.seconds) << " s";
            if (!message.empty()) std::cerr << ": " << terminalText(message);
            std::cerr << '\n';
        });
    // Set before the pages are written, since they are given these facts.
    facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (settings.reportDir) {
        const std::string stem = "fleet-" + settings.day;
        writeReportFile(*settings.reportDir / (stem + ".html"),
                        [&](std::ostream& out) { writeFleetHtml(out, facts, results); });
        writeReportFile(*settings.reportDir / (stem + ".json"),
                        [&](std::ostream& out) { writeFleetJson(out, facts, results); });
    }
    switch (options.format) {
    case Format::Csv:
    case Format::CsvExcel: writeFleetCsv(std::cout, facts, results); break;
    case Format::Json: writeFleetJson(std::cout, facts, results); break;
    case Format::Html: writeFleetHtml(std::cout, facts, results); break;
    case Format::Text: writeFleetTable(std::cout, facts, results); break;
    }
    // Flushed so that the report stands before the summary line when both streams share a
    // terminal.
    std::cout << std::flush;
    const int status = fleetStatus(results);
    std::cerr << (status == kDone ? Priority::Info : status == kDrift ? Priority::Warning : Priority::Error)
              << "summary: " << terminalText(fleetSummary(facts, results)) << '\n';
    return status;
}

} // namespace vornel::batch
