#include "batch/Commands.h"
#include "batch/ConsoleStreams.h"
#include "batch/ConsoleWindow.h"
#include "batch/DefinitionFile.h"
#include "batch/Options.h"

#include "db/ClientVersion.h"
#include "db/ConnectionDefinition.h"
#include "db/StopSignals.h"

#include <iostream>
#include <memory>

using namespace vornel::batch;
using vornel::db::StopSignals;

namespace {

// A stop signal cancelled the statement in progress and the run unwound to here.
int stopped(int signal) {
    std::cout << std::flush;
    std::string where = ConsoleWindow::lastPosition();
    std::cerr << Priority::Error << "vornel-batch: stopped by " << StopSignals::name(signal);
    if (signal == SIGPIPE) std::cerr << " (standard output was closed)";
    if (!where.empty()) std::cerr << " during " << where << "; the statement in progress was rolled back";
    std::cerr << '\n';
    return StopSignals::exitStatus(signal);
}

bool readsDefinition(const Options& options) { return !options.journals; }

} // namespace

int main(int argc, char** argv) {
    // Before the client library starts a thread of its own.
    StopSignals stopSignals;
    std::unique_ptr<JournalPriorities> priorities;
    if (standardErrorIsJournal()) priorities = std::make_unique<JournalPriorities>(std::cerr);
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << helpText();
            return kDone;
        }
        if (options.version) {
            std::cout << "vornel-batch " << VORNEL_VERSION << "\nFirebird client library "
                      << vornel::db::clientLibraryVersion() << '\n';
            return kDone;
        }
        if (readsDefinition(options)) {
            const auto file = options.connections.value_or(vornel::db::defaultDefinitionFile());
            if (auto warning = readableByOthersWarning(file))
                std::cerr << Priority::Warning << "vornel-batch: " << *warning << '\n';
        }
        int status = options.undo       ? runUndo(options)
                     : options.journals ? runJournalList(options)
                     : options.explain  ? runExplain(options)
                     : options.check    ? runCheck(options)
                                        : runCorrection(options);
        if (int signal = StopSignals::received()) return stopped(signal);
        return status;
    } catch (const UsageError& e) {
        std::cerr << Priority::Error << "vornel-batch: " << e.what() << "\nTry \"vornel-batch --help\".\n";
        return kBadUsage;
    } catch (const vornel::db::DefinitionFileMissing& e) {
        vornel::db::DefinitionFilePlaces places = vornel::db::definitionFilePlaces();
        if (options.connections) {
            places.named = *options.connections;
            places.namedBy = "--connections";
        }
        std::cout << std::flush;
        std::cerr << Priority::Error << "vornel-batch: " << e.what() << '\n'
                  << vornel::db::missingDefinitionAdvice(places) << '\n';
        return kFailed;
    } catch (const std::exception& e) {
        if (int signal = StopSignals::received()) return stopped(signal);
        std::cout << std::flush;
        std::cerr << Priority::Error << "vornel-batch: " << e.what() << '\n';
        return kFailed;
    }
}
