#include "batch/Commands.h"
#include "batch/ConsoleWindow.h"
#include "batch/Options.h"

#include "db/ConnectionDefinition.h"
#include "db/StopSignals.h"

#include <iostream>

using namespace vornel::batch;
using vornel::db::StopSignals;

namespace {

// A stop signal cancelled the statement in progress and the run unwound to here.
int stopped(int signal) {
    std::cout << std::flush;
    std::string where = ConsoleWindow::lastPosition();
    std::cerr << "vornel-batch: stopped by " << StopSignals::name(signal);
    if (!where.empty()) std::cerr << " during " << where << "; the statement in progress was rolled back";
    std::cerr << '\n';
    return StopSignals::exitStatus(signal);
}

} // namespace

int main(int argc, char** argv) {
    // Before the client library starts a thread of its own.
    StopSignals stopSignals;
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << helpText();
            return kDone;
        }
        int status = options.undo       ? runUndo(options)
                     : options.journals ? runJournalList(options)
                     : options.check    ? runCheck(options)
                                        : runCorrection(options);
        if (int signal = StopSignals::received()) return stopped(signal);
        return status;
    } catch (const UsageError& e) {
        std::cerr << "vornel-batch: " << e.what() << "\nTry \"vornel-batch --help\".\n";
        return kBadUsage;
    } catch (const vornel::db::DefinitionFileMissing& e) {
        vornel::db::DefinitionFilePlaces places = vornel::db::definitionFilePlaces();
        if (options.connections) {
            places.named = *options.connections;
            places.namedBy = "--connections";
        }
        std::cout << std::flush;
        std::cerr << "vornel-batch: " << e.what() << '\n'
                  << vornel::db::missingDefinitionAdvice(places) << '\n';
        return kFailed;
    } catch (const std::exception& e) {
        if (int signal = StopSignals::received()) return stopped(signal);
        std::cout << std::flush;
        std::cerr << "vornel-batch: " << e.what() << '\n';
        return kFailed;
    }
}
