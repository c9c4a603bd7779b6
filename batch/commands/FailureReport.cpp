/*
 * Turns the ways a command can end into an exit status and one message on the error stream.
 * reportingFailures runs the command and decides from what it throws and from the stop signal
 * received; outputChecked then revises a finished status when standard output did not take what
 * was written. failureText gives both the message and the copy kept for a summary their one-line
 * form.
 */
#include "batch/commands/FailureReport.h"

#include "batch/commands/Commands.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/console/ConsoleProgress.h"
#include "batch/console/TerminalText.h"

#include "db/ConnectionDefinition.h"
#include "db/StopSignals.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vornel::batch {
namespace {

using db::StopSignals;

// A stop signal cancelled the statement in progress and the run unwound to here.
std::string stopText(int signal) {
    std::string text = "stopped by " + StopSignals::name(signal);
    if (signal == SIGPIPE) text += " (standard output was closed)";
    const std::string where = ConsoleProgress::lastPosition();
    if (!where.empty()) text += " during " + where + "; the statement in progress was rolled back";
    return text;
}

} // namespace

int outputChecked(int status, std::ostream& out, const CheckedOutput& output, std::ostream& err) {
    // What is still buffered can fail only when it is pushed out, so the flush comes before the
    // stream and the recorded error are looked at.
    out.flush();
    if (out && output.error() == 0) return status;
    const int error = output.error();
    // stopped() has said so already.
    if (StopSignals::received()) return status;
    if (error == EPIPE) {
        err << Priority::Error << "vornel-batch: stopped by SIGPIPE (standard output was closed)\n";
        return StopSignals::exitStatus(SIGPIPE);
    }
    err << Priority::Error << "vornel-batch: cannot write to standard output"
        << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "; what it shows is incomplete\n";
    // Only kDone and kDrift give way to kFailed. Another status already tells of a run that did
    // not succeed and is kept.
    return status == kDone || status == kDrift ? kFailed : status;
}

// Cuts the message at its newlines, drops trailing blanks and empty lines, and joins the rest.
// "Dynamic SQL Error\r\nTable unknown\n" becomes "Dynamic SQL Error; Table unknown", while a line
// ending in ":" is followed by a space alone.
std::string failureText(const std::exception& failure) {
    std::string text;
    std::string_view rest = failure.what();
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line has no newline: npos + 1 would wrap to 0 and read the same text for ever,
        // so the rest is emptied instead.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        // A line that ends a sentence is followed as the next one is; the server's short
        // lines ("Dynamic SQL Error", "Table unknown") are set apart.
        if (!text.empty()) text += std::string_view(".:;!?,").find(text.back()) != std::string_view::npos ? " " : "; ";
        text += line;
    }
    return text;
}

int reportingFailures(const Options& options, std::ostream& out, std::ostream& err, const std::function<int()>& command,
                      std::string* said) {
    auto say = [&](const std::string& text) {
        // Flushed first, so that what the command wrote stands before the message when both
        // streams go to one terminal.
        out << std::flush;
        err << Priority::Error << "vornel-batch: " << terminalText(text) << '\n';
        if (said) *said = text;
    };
    auto stopped = [&](int signal) {
        say(stopText(signal));
        return StopSignals::exitStatus(signal);
    };
    try {
        int status = command();
        // A command can also return normally after a stop signal; the signal's status then
        // replaces its own.
        if (int signal = StopSignals::received()) return stopped(signal);
        return status;
    } catch (const UsageError& e) {
        say(failureText(e));
        err << "Try \"vornel-batch --help\".\n";
        return kBadUsage;
    } catch (const db::DefinitionFileMissing& e) {
        // With --connections, the advice names the file given there as the place that was looked
        // at.
        db::DefinitionFilePlaces places = db::definitionFilePlaces();
        if (options.connections) {
            places.named = *options.connections;
            places.namedBy = "--connections";
        }
        say(failureText(e));
        err << terminalLines(db::missingDefinitionAdvice(places)) << '\n';
        return kFailed;
    } catch (const std::exception& e) {
        // A statement cancelled by a stop signal comes here as an ordinary exception, so the
        // signal is asked for first; otherwise the cancellation would be told as the failure.
        if (int signal = StopSignals::received()) return stopped(signal);
        say(failureText(e));
        return kFailed;
    }
}

} // namespace vornel::batch
