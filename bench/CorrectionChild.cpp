/*
 * Runs one correction in a separate process of this same program, by turning the parameters into
 * the options that correctCommand parses and reading the figures back from its output.
 */
#include "bench/MeasuredRun.h"

#include "support/ChildProcess.h"

namespace vornel::bench {
namespace {

// This program's own image, even when a rebuild has replaced the file meanwhile.
const char* const kSelf = "/proc/self/exe";

} // namespace

ChildCorrection correctInChild(const ServerDatabase& database, Strategy strategy,
                               const std::optional<std::string>& product,
                               std::optional<std::chrono::seconds> timeLimit,
                               const std::optional<std::filesystem::path>& timelineFile,
                               const std::optional<std::filesystem::path>& journalFolder) {
    std::vector<std::string> args{"correct", "--definition", database.definitionFile.string(),
                                  "--strategy", strategyName(strategy)};
    // Left out rather than passed empty: correctCommand takes an absent product to mean all
    // products.
    if (product) {
        args.push_back("--product");
        args.push_back(*product);
    }
    if (timelineFile) {
        args.push_back("--timeline");
        args.push_back(timelineFile->string());
    }
    if (journalFolder) {
        args.push_back("--journal");
        args.push_back(journalFolder->string());
    }
    support::ProcessOptions options;
    options.passErrorsThrough = true;
    options.timeLimit = timeLimit;
    support::ProcessResult result = support::runProcess(kSelf, args, options);
    // The caller must look at the exit status first, because correctCommand prints its figures
    // last and a run that ended early may have left none.
    return {result.exitStatus, readFigures(result.output), {}};
}

} // namespace vornel::bench
