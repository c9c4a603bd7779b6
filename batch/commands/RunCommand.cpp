/*
 * Picks the one command the options ask for and runs it inside reportingFailures, whose result it
 * returns. Commands that work with a connection definition are preceded by a warning when
 * readableByOthersWarning has one for that file.
 */
#include "batch/commands/Commands.h"

#include "batch/commands/DefinitionFile.h"
#include "batch/commands/FailureReport.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/console/TerminalText.h"

#include "db/ConnectionDefinition.h"

namespace vornel::batch {
namespace {

bool readsDefinition(const Options& options) { return !options.journals && !options.fleet && !options.history; }

} // namespace

int runCommand(const Options& options, const RunConsole& console) {
    if (readsDefinition(options)) {
        const auto file = options.connections.value_or(db::defaultDefinitionFile());
        if (auto warning = readableByOthersWarning(file))
            console.err << Priority::Warning << "vornel-batch: " << terminalText(*warning) << '\n';
    }
    return reportingFailures(options, console.out, console.err, [&] {
        // The first match wins, so the order matters: removing objects and undoing have their own
        // --check mode, and testing options.check earlier would run runCheck instead. With nothing
        // chosen, the correction runs.
        return options.removeObjects ? runRemoveObjects(options)
               : options.fleet    ? runFleetCommand(options, console.answers)
               : options.history  ? runHistory(options)
               : options.undo     ? runUndo(options)
               : options.explain  ? runExplain(options, console)
               : options.journals ? runJournalList(options)
               : options.check    ? runCheck(options, console)
                                  : runCorrection(options, console);
    });
}

} // namespace vornel::batch
