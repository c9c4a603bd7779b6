/*
 * Turns the ways a command can end badly into a message and an exit status. reportingFailures()
 * runs the command and maps its exceptions and stop signals; outputChecked() takes a finished
 * status and corrects it if standard output did not receive everything. Both consult StopSignals,
 * so that a stop is reported as a stop and only once.
 */
#include "batch/FailureReport.h"

#include "batch/Commands.h"
#include "batch/ConsoleStreams.h"
#include "batch/ConsoleWindow.h"
#include "batch/TerminalText.h"

#include "db/ConnectionDefinition.h"
#include "db/StopSignals.h"

#include <cerrno>
#include <cstring>

namespace vornel::batch {
namespace {

using db::StopSignals;

// A stop signal cancelled the statement in progress and the run unwound to here.
int stopped(int signal, std::ostream& out, std::ostream& err) {
    // Flushed first, so that output already produced comes before the message.
    out << std::flush;
    std::string where = ConsoleWindow::lastPosition();
    err << Priority::Error << "vornel-batch: stopped by " << StopSignals::name(signal);
    if (signal == SIGPIPE) err << " (standard output was closed)";
    if (!where.empty()) err << " during " << where << "; the statement in progress was rolled back";
    err << '\n';
    return StopSignals::exitStatus(signal);
}

} // namespace

int outputChecked(int status, std::ostream& out, const CheckedOutput& output, std::ostream& err) {
    out.flush();
    // Both are asked because the stream state and the error recorded by output are separate;
    // either one alone marks the output as incomplete.
    if (out && output.error() == 0) return status;
    const int error = output.error();
    // stopped() has said so already.
    if (StopSignals::received()) return status;
    // The reader has gone but no signal was recorded; the status is the same as if SIGPIPE had
    // been, 128 + 13 = 141.
    if (error == EPIPE) {
        err << Priority::Error << "vornel-batch: stopped by SIGPIPE (standard output was closed)\n";
        return StopSignals::exitStatus(SIGPIPE);
    }
    err << Priority::Error << "vornel-batch: cannot write to standard output"
        << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "; what it shows is incomplete\n";
    // Only the two statuses of a completed run are replaced; another one already tells of a
    // failure and is kept.
    return status == kDone || status == kDrift ? kFailed : status;
}

int reportingFailures(const Options& options, std::ostream& out, std::ostream& err, const std::function<int()>& command) {
    try {
        int status = command();
        // A signal outranks the status even when the command returned normally.
        if (int signal = StopSignals::received()) return stopped(signal, out, err);
        return status;
    } catch (const UsageError& e) {
        err << Priority::Error << "vornel-batch: " << terminalLines(e.what()) << "\nTry \"vornel-batch --help\".\n";
        return kBadUsage;
    } catch (const db::DefinitionFileMissing& e) {
        // A path given with --connections replaces the named place, so the advice speaks of the
        // option the user typed.
        db::DefinitionFilePlaces places = db::definitionFilePlaces();
        if (options.connections) {
            places.named = *options.connections;
            places.namedBy = "--connections";
        }
        out << std::flush;
        err << Priority::Error << "vornel-batch: " << terminalLines(e.what()) << '\n'
            << terminalLines(db::missingDefinitionAdvice(places)) << '\n';
        return kFailed;
    } catch (const std::exception& e) {
        // A cancelled statement can surface as an ordinary exception; the signal is then reported
        // as the cause instead of the exception's text.
        if (int signal = StopSignals::received()) return stopped(signal, out, err);
        out << std::flush;
        err << Priority::Error << "vornel-batch: " << terminalLines(e.what()) << '\n';
        return kFailed;
    }
}

} // namespace vornel::batch
