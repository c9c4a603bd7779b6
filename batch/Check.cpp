/*
 * Compares the stored quantities with recomputed ones, for one product or without that limit, and
 * writes the differences to standard output in the chosen format. Progress, errors and the closing
 * summary go to standard error, so the report can be piped on its own. The exit status tells
 * whether any drift was found.
 */
#include "batch/Commands.h"
#include "batch/ConsoleCheckProgress.h"
#include "batch/ConsoleStreams.h"
#include "batch/ConsoleWindow.h"
#include "batch/DriftFormat.h"
#include "batch/ProductArgument.h"
#include "batch/RunSummary.h"

#include "db/SqlConnection.h"
#include "recount/check/DriftCheck.h"

#include <iostream>

namespace vornel::batch {
int runCheck(const Options& options) {
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::string> product;
    // The check gets the id in Big5; the message below quotes it as it was given.
    if (options.product) product = big5Product(*options.product);

    ConsoleWindow window(std::cerr, liveProgressWanted(options.quiet));
    window.showStage("connecting");
    db::SqlConnection connection(options.connections.value_or(db::defaultDefinitionFile()));
    window.showStage("recomputing the quantities");
    ConsoleCheckProgress progress(window);
    recount::DriftReport report = recount::checkDrift(connection, product, &progress);
    // Clears the live line before anything else is written, or the report would start behind it on
    // a terminal.
    window.finish();
    // The product master row is compared whenever the product exists.
    if (product && report.productRowsCompared == 0) {
        std::cerr << Priority::Error << "vornel-batch: no product has the id \"" << *options.product
                  << "\"; nothing checked\n";
        return kBadUsage;
    }

    switch (options.format) {
    case Format::Csv: writeDriftCsv(std::cout, report); break;
    case Format::CsvExcel: writeDriftCsv(std::cout, report, CsvFor::Excel); break;
    case Format::Json: writeDriftJson(std::cout, report, product); break;
    case Format::Html: // goes with --explain only
    case Format::Text: writeDriftTable(std::cout, report); break;
    }
    // Flushed before the summary, so that the two keep their order when both outputs go to one
    // terminal.
    std::cout << std::flush;
    // The summary stays out of the report a spreadsheet or a script reads.
    std::cerr << (report.drifts.empty() ? Priority::Info : Priority::Warning) << "summary: "
              << driftSummary(report) << ", " << secondsText(std::chrono::steady_clock::now() - started)
              << '\n';
    return report.drifts.empty() ? kDone : kDrift;
}

} // namespace vornel::batch
