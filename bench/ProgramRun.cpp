/*
 * Runs a correction program as a child process, times it from outside and turns what it printed
 * into figures and a failure message. The clock is read right before and after the run, and the
 * retry count is searched for in the text the program left behind.
 */
#include "bench/ProgramRun.h"

#include "db/TextCodec.h"
#include "support/ChildProcess.h"

#include <regex>

namespace vornel::bench {
namespace {

std::int64_t nanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// "retries: 3", "3 retries", in whatever the program prints.
std::optional<std::int64_t> reportedRetries(const std::string& text) {
    static const std::regex after(R"(retries\s*[:=]?\s*([0-9]+))", std::regex::icase);
    static const std::regex before(R"(([0-9]+)\s+retries)", std::regex::icase);
    std::smatch m;
    // The form with the number last is tried first over the whole text, so "2 retries: 5" gives 5.
    if (std::regex_search(text, m, after) || std::regex_search(text, m, before))
        return std::stoll(m[1].str());
    return std::nullopt;
}

} // namespace

// The program's error lines, else its last line of standard error.
std::string failureMessage(const std::string& errors) {
    std::string message, last;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        // A last line without a newline is still taken, up to the end of the text.
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        last = line;
        // Only lines that begin with the prefix count. Two of them are joined as "vornel-batch: a
        // / vornel-batch: b".
        if (line.find("vornel-batch:") == 0) message += (message.empty() ? "" : " / ") + line;
    }
    return message.empty() ? last : message;
}

ChildCorrection runCorrectionProgram(const std::filesystem::path& program,
                                     const ServerDatabase& database,
                                     const std::optional<std::string>& product,
                                     std::optional<std::chrono::seconds> timeLimit,
                                     const std::filesystem::path& journalFolder) {
    std::vector<std::string> args{"correct", "--connections", database.definitionFile.string(), "--journal-dir",
                                  journalFolder.string()};
    if (product) {
        // By convention "--" ends the options, so a product id that begins with a dash is still
        // read as an argument.
        args.push_back("--");
        args.push_back(db::utf8FromBig5(*product));
    }
    support::ProcessOptions options;
    options.environment = {{"VORNEL_CONNECTIONS", std::nullopt},
                           {"VORNEL_JOURNAL_DIR", journalFolder.string()}};
    options.timeLimit = timeLimit;
    const auto started = std::chrono::steady_clock::now();
    support::ProcessResult result = support::runProcess(program.string(), args, options);
    const auto ended = std::chrono::steady_clock::now();

    ChildCorrection run;
    run.exitStatus = result.exitStatus;
    // All three figures come from the same two clock readings, so wall_ns is exactly run_ended_ns
    // minus run_started_ns.
    run.figures["wall_ns"] = nanoseconds(ended) - nanoseconds(started);
    run.figures["run_started_ns"] = nanoseconds(started);
    run.figures["run_ended_ns"] = nanoseconds(ended);
    // The key is left out when no count was found, which keeps "not reported" apart from a
    // reported 0.
    if (auto retries = reportedRetries(result.errors + result.output)) run.figures["retries"] = *retries;
    // Only standard error is searched for the message, and a run that ends with status 0 leaves it
    // unset.
    if (result.exitStatus != 0) run.message = failureMessage(result.errors);
    return run;
}

} // namespace vornel::bench
