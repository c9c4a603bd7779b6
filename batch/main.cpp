/*
 * Sets up the process, then hands over to one command. Signal handling comes first, then the
 * buffers on standard error and standard output, then the options, so that even a usage error is
 * written with its priority. Help and version are answered before a console is built or a command
 * runs. Their status and the command's pass through outputChecked() together with the buffer that
 * remembers write errors.
 */
#include "batch/commands/Commands.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/console/ConsoleProgress.h"
#include "batch/commands/FailureReport.h"
#include "batch/options/HelpText.h"
#include "batch/options/Options.h"
#include "batch/console/TerminalText.h"

#include "db/ClientVersion.h"
#include "db/StopSignals.h"

#include <iostream>
#include <memory>
#include <unistd.h>

using namespace vornel::batch;
using vornel::db::StopSignals;

int main(int argc, char** argv) {
    // Before the client library starts a thread of its own.
    StopSignals stopSignals;
    // A pointer, because the buffer is installed conditionally yet must stay in place until main
    // returns.
    std::unique_ptr<JournalPriorities> priorities;
    if (standardErrorIsJournal()) priorities = std::make_unique<JournalPriorities>(std::cerr);
    // Declared after the signal handling and the priorities, so it is destroyed before them and
    // drains what is left while both still exist.
    CheckedOutput output(std::cout, STDOUT_FILENO);
    Options options;
    try {
        // argv[0] is the program's own name and is left out.
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        // The text may quote an argument, so its control characters are escaped. In the journal
        // the priority covers the first line; the "Try" line gets the default one.
        std::cerr << Priority::Error << "vornel-batch: " << terminalText(e.what()) << "\nTry \"vornel-batch --help\".\n";
        return kBadUsage;
    }
    // Help wins when both help and version are asked for.
    if (options.help) {
        std::cout << helpText();
        return outputChecked(kDone, std::cout, output, std::cerr);
    }
    if (options.version) {
        std::cout << "vornel-batch " << VORNEL_VERSION << "\nFirebird client library "
                  << vornel::db::clientLibraryVersion() << '\n';
        return outputChecked(kDone, std::cout, output, std::cerr);
    }
    RunConsole console{std::cout, std::cerr, liveProgressWanted(options.quiet), isatty(STDOUT_FILENO) == 1};
    // Only someone at a terminal is asked; units and pipes never are.
    if (!options.yes && isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1) console.answers = &std::cin;
    const int status = runCommand(options, console);
    return outputChecked(status, std::cout, output, std::cerr);
}
