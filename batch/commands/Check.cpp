/*
 * Compares the stored quantities with recomputed ones and reports the differences, for one product
 * or for all. A single DriftReport feeds everything that follows: the names to look up, the report
 * files, the console output, the summary and the exit status. The report itself goes to the
 * console's output stream, while progress, the summary and refusals go to its error stream. For a
 * check of all products, balance rows that occur twice are looked for as well, because they would
 * stop a correction.
 */
#include "batch/commands/Commands.h"
#include "batch/console/TerminalText.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/console/ConsoleProgress.h"
#include "batch/report/DriftFormat.h"
#include "batch/report/DriftHtml.h"
#include "batch/options/ProductArgument.h"
#include "batch/report/ReportFile.h"
#include "batch/report/RunSummary.h"

#include "db/ConnectionDefinition.h"
#include "db/SqlConnection.h"
#include "recount/check/DriftCheck.h"
#include "recount/run/CorrectionRun.h"
#include "recount/run/DuplicateBalanceRows.h"
#include "db/TextCodec.h"

#include <algorithm>
#include <iostream>

namespace vornel::batch {
int runCheck(const Options& options, const RunConsole& console) {
    const auto started = std::chrono::steady_clock::now();
    const recount::RunScope scope = options.product ? recount::RunScope::oneProduct(big5Product(*options.product))
                                                    : recount::RunScope::allProducts();
    const std::optional<std::string>& product = scope.product; // the product the reports are of
    std::ostream& out = console.out;
    std::ostream& err = console.err;

    ConsoleProgress progress(err, console.liveProgress);
    // Tied to the canceller before connecting, so that a cancel can already be noticed in the
    // first stages.
    progress.stopWith(console.canceller);
    const auto definition = options.connections.value_or(db::defaultDefinitionFile());
    // A definition that cannot be read is said before any stage line.
    db::readConnectionDefinition(definition, db::kConnectionName);
    progress.showStage("connecting");
    db::SqlConnection connection(definition);
    // Declared after the connection it refers to and therefore destroyed before it; swapping the
    // two would leave the attachment holding a connection that is gone.
    CancelAttachment attachment(console, connection);
    recount::connectAtStartUp(connection);
    progress.showStage("recomputing the quantities");
    recount::DriftReport report = recount::checkDrift(connection, scope, &progress);
    // Pairs the correction of every product refuses; one product's sums every row.
    const auto duplicates = scope.singleProduct() ? std::vector<recount::DuplicateBalanceRows>()
                                    : recount::findDuplicateBalanceRows(connection, 1000);
    // The product master row is compared whenever the product exists.
    if (scope.singleProduct() && report.productRowsCompared == 0) {
        // The progress display is ended before anything else is written to the same stream, here
        // and again ahead of the report.
        progress.finish();
        err << Priority::Error << "vornel-batch: no product has the id \"" << terminalText(*options.product)
                  << "\"; nothing checked\n";
        return kBadUsage;
    }
    // Every form names the products that differ.
    progress.showStage("reading the names of warehouses and products");
    // Read while the connection is at hand and before any output, so that a failure here leaves no
    // half-written report behind.
    const recount::DisplayNames names = namesFor(connection, report);
    progress.finish();

    const DriftPageFacts facts = pageFacts(connection, DriftPageFacts::Kind::Check, product);
    // One function for the report files and the console, so both show the same drifts in a given
    // format. Its own `out` hides the outer one.
    auto write = [&](std::ostream& out, Format format) {
        switch (format) {
        case Format::Csv: writeDriftCsv(out, report, CsvFor::Any, CsvValues::StoredRecomputed, &names); break;
        case Format::CsvExcel: writeDriftCsv(out, report, CsvFor::Excel, CsvValues::StoredRecomputed, &names); break;
        case Format::Json: writeDriftJson(out, report, product, names); break;
        case Format::Html: writeDriftHtml(out, facts, report, names); break;
        case Format::Text: writeDriftTable(out, report, names); break;
        }
    };
    // The files come first: if writing one throws, the console gets no report and the run no
    // summary.
    writeReports(options.reports, write);
    write(out, options.format);
    out << std::flush;
    // Set ahead of the duplicates below, so a caller gets the number of differing values even when
    // the check ends with a refusal.
    if (console.outcome) console.outcome->values = report.drifts.size();
    // The summary stays out of the report a spreadsheet or a script reads.
    err << (report.drifts.empty() ? Priority::Info : Priority::Warning) << "summary: "
              << driftSummary(report) << ", " << secondsText(std::chrono::steady_clock::now() - started)
              << serverSummary(report.server) << '\n';
    // Names every pair found, whereas the refusal text further down is given kDuplicatePairsNamed
    // of them at most.
    for (const auto& pair : duplicates)
        err << Priority::Error << "vornel-batch: product '" << terminalText(db::utf8FromBig5(pair.product))
            << "' has " << pair.rows << " balance rows in warehouse '"
            << terminalText(db::utf8FromBig5(pair.warehouse))
            << "': a correction of every product refuses to run until they are one\n";
    // Duplicates outrank drift in the exit status: 3 differing values and 1 duplicate pair return
    // kDuplicateBalanceRows, not kDrift. The report and the summary are out by then.
    if (!duplicates.empty()) {
        // Then what the correction says of the same store, word for word.
        const std::string refusal = recount::duplicateBalanceRowsText(
            {duplicates.begin(), duplicates.begin() + std::min(duplicates.size(), recount::kDuplicatePairsNamed)});
        err << Priority::Error << "vornel-batch: " << terminalText(refusal) << '\n';
        if (console.outcome) console.outcome->refusal = refusal;
        return kDuplicateBalanceRows;
    }
    return report.drifts.empty() ? kDone : kDrift;
}

} // namespace vornel::batch
