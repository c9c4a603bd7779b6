/*
 * Runs a correction from connecting to its final summary. The order is fixed: prepare, name the
 * journal, make sure a single product exists, count and perhaps ask, then correct. Each refusal
 * along the way returns before correct() is called. One lambda sums up the run whether it succeeds
 * or fails after a journal was begun, and it takes its figures from the run's result. The report
 * files are then built from the journal, read back from disk, so they show what was recorded and
 * not what was forecast.
 */
#include "batch/commands/Commands.h"
#include "batch/console/TerminalText.h"
#include "batch/report/ReportFile.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/console/ConsoleProgress.h"
#include "batch/commands/CorrectionQuestion.h"
#include "batch/report/DriftFormat.h"
#include "batch/report/DriftHtml.h"
#include "batch/options/ProductArgument.h"
#include "batch/commands/JournalFolders.h"
#include "batch/commands/RunStore.h"
#include "batch/report/RunSummary.h"

#include "db/ConnectionDefinition.h"
#include "db/Database.h"
#include "recount/run/CorrectionRun.h"
#include "recount/check/DisplayNames.h"
#include "recount/check/DriftCheck.h"
#include "recount/check/JournalChanges.h"
#include "recount/sql/CatalogueStatements.h"

#include <fstream>

#include <iostream>
#include <unistd.h>

namespace vornel::batch {
namespace {

bool productExists(db::Database& database, const std::string& product) {
    return database.connection()
               .execute(recount::kProductLookup, {product}, 1)
               .rowCount() > 0;
}

// The --report files of a run, from what its journal says it changed.
void writeCorrectionReports(const Options& options, db::SqlConnection& connection, const recount::RunResult& result,
                            const std::optional<std::string>& product, std::chrono::steady_clock::duration took) {
    // Stays empty when the result names no journal; the reports are then written all the same,
    // with no values in them.
    recount::JournalChanges changes;
    if (result.journalFile) changes = recount::changesOfJournal(recount::readJournal(*result.journalFile));
    // Only the HTML page shows names, so the database is asked for them only when a page is
    // wanted.
    const recount::DisplayNames names = wantsHtml(options.format, options.reports) ? namesFor(connection, changes.values) : recount::DisplayNames();
    DriftPageFacts facts = pageFacts(connection, DriftPageFacts::Kind::Correction, product);
    facts.completed = result.completed;
    facts.journal = result.journalFile ? result.journalFile->string() : "";
    facts.rowsDeleted = changes.rowsDeleted;
    writeReports(options.reports, [&](std::ostream& out, Format format) {
        switch (format) {
        case Format::Html: writeDriftHtml(out, facts, changes.values, names); break;
        case Format::Json: writeCorrectionJson(out, result, took); break;
        // Text has no file form of its own here: it and both CSV formats end up as the same CSV of
        // values before and after.
        default: writeDriftCsv(out, changes.values, CsvFor::Any, CsvValues::BeforeWritten); break;
        }
    });
}

} // namespace

int runCorrection(const Options& options, const RunConsole& console) {
    const auto started = std::chrono::steady_clock::now();
    const recount::RunScope scope = options.product ? recount::RunScope::oneProduct(big5Product(*options.product))
                                                    : recount::RunScope::allProducts();

    std::ofstream logFile;
    if (options.logFile) {
        // An earlier log of that name is emptied. Opening it ahead of the database means that a
        // path that cannot be written ends the run before it has connected.
        logFile.open(*options.logFile, std::ios::out | std::ios::trunc);
        if (!logFile) throw std::runtime_error("cannot write the log file " + options.logFile->string());
    }

    std::ostream& out = console.out;
    std::ostream& err = console.err;
    const auto definition = options.connections.value_or(db::defaultDefinitionFile());
    // A definition that cannot be read is said before any stage line.
    db::readConnectionDefinition(definition, db::kConnectionName);
    db::Database database(definition);
    // Comes after the database in the function, so it is destroyed first, while the connection it
    // refers to still exists.
    CancelAttachment attachment(console, database.connection());
    ConsoleProgress progress(err, console.liveProgress);
    progress.stopWith(console.canceller);
    // A run nobody watches writes its summary and stage lines only.
    const bool logOnTerminal = console.outIsTerminal;
    // A log file takes the whole log, even with --verbose or on a terminal. Without one, the log
    // goes to standard output if that is a terminal or --verbose is given, but not in the JSON
    // format.
    if (options.logFile) progress.logTo(&logFile, false);
    // With JSON, standard output holds the result alone.
    else if (options.format != Format::Json && (options.verbose || logOnTerminal))
        progress.logTo(&out, logOnTerminal);

    recount::CorrectionRun run(database, scope, progress, progress);
    // Captures by reference and asks for the result when called, so it must be called after
    // correct() has returned or thrown. The progress display ends first, as the summary shares its
    // stream.
    auto summary = [&] {
        progress.finish();
        out << std::flush;
        const recount::RunResult result = run.result();
        const auto took = std::chrono::steady_clock::now() - started;
        if (options.format == Format::Json) {
            writeCorrectionJson(out, result, took);
            out << std::flush;
        }
        // Filled in before the report files are written, so a caller has the count and the
        // journal's path even if a report then fails.
        if (console.outcome) {
            console.outcome->values = result.changes ? result.changes->values : 0;
            console.outcome->journal = result.journalFile ? result.journalFile->string() : "";
        }
        err << (result.completed ? Priority::Info : Priority::Error)
                  << terminalText(correctionSummary(result, took))
                  << '\n';
        if (!options.reports.empty()) writeCorrectionReports(options, database.connection(), result, scope.product, took);
    };

    progress.showStage("connecting");
    run.prepare();
    // Named by the run's store, once its definition is known to read.
    run.journalTo(runJournalSettings(options));
    // Asked after prepare() and before correct(), so a mistyped id ends as bad usage and not as a
    // correction of nothing.
    if (scope.singleProduct() && !productExists(database, scope.productId())) {
        progress.finish();
        err << Priority::Error << "vornel-batch: no product has the id \"" << terminalText(*options.product)
                  << "\"; nothing changed\n";
        return kBadUsage;
    }
    // The count is a full check of the same scope, so it is made only when there is a limit to
    // hold to or someone to ask.
    if (options.maxChanges || console.answers) {
        progress.showStage("counting what the correction would change");
        const recount::DriftReport wouldChange = recount::checkDrift(database.connection(), scope, &progress);
        // The limit itself is still allowed: with --max-changes 50, 50 values go ahead and 51 are
        // refused.
        if (options.maxChanges && wouldChange.drifts.size() > static_cast<unsigned long long>(*options.maxChanges)) {
            progress.finish();
            const std::string refusal = "the correction would change " + std::to_string(wouldChange.drifts.size()) +
                                        " values, more than --max-changes " + std::to_string(*options.maxChanges) +
                                        "; nothing changed (see them with --check)";
            err << Priority::Error << "vornel-batch: " << refusal << '\n';
            if (console.outcome) console.outcome->refusal = refusal;
            return kTooManyChanges;
        }
        // With nothing to change no question is put, but correct() still runs.
        if (console.answers && !wouldChange.drifts.empty()) {
            progress.finish();
            if (!correctionConfirmed(wouldChange, *console.answers, err)) {
                err << "vornel-batch: nothing changed\n";
                // Declining is a normal end, not a failure, so a caller sees the same status as
                // after a finished correction.
                return kDone;
            }
        }
    }
    try {
        run.correct();
    } catch (...) {
        // A run refused before its first write has nothing to sum up.
        try {
            // A journal file is the sign that the run got as far as having something to tell. Its
            // summary then says that the run did not complete, if the result has it so.
            if (run.journalFile()) summary();
            else progress.finish();
        } catch (const std::exception& e) {
            // The run's own failure is the one to report.
            err << Priority::Warning << "vornel-batch: " << e.what() << '\n';
        }
        // Rethrows the failure of correct(), not one from the summary: the inner handler has ended
        // by now, so the outer exception is the current one again.
        throw;
    }
    summary();
    return kDone;
}

} // namespace vornel::batch
