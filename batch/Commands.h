#pragma once

#include "batch/DriftHtml.h"
#include "batch/Options.h"
#include "batch/RunConsole.h"
#include "db/SqlConnection.h"
#include "recount/journal/Journal.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace vornel::batch {

enum ExitStatus { kDone = 0, kFailed = 1, kBadUsage = 2, kDrift = 3, kTooManyChanges = 4 };

// The full correction, or the single-product one for options.product. Errors propagate.
int runCorrection(const Options& options, const RunConsole& console);

// The drift report on the console's output. Errors propagate.
int runCheck(const Options& options, const RunConsole& console);

// Undoes the run of options.undo (or, with options.check, says what that would do).
int runUndo(const Options& options);

// Why options.explain's balances are what they are; writes nothing. Errors propagate.
int runExplain(const Options& options, const RunConsole& console);

// Lists the journal folder's runs, newest first.
int runJournalList(const Options& options);

// The --report files, each written by `write` in the form its extension names.
void writeReports(const Options& options, const std::function<void(std::ostream&, Format)>& write);

// Whether the command line asks for a page, so the names are worth reading.
bool wantsHtml(const Options& options);

// The header of a report page made now on `connection`'s database.
DriftPageFacts pageFacts(const db::SqlConnection& connection, DriftPageFacts::Kind kind,
                         const std::optional<std::string>& product);

// The check or correction of every store of options.fleet, with one summary.
int runFleetCommand(const Options& options);

// The trend of the check reports in the folder options.history. Errors propagate.
int runHistory(const Options& options);

// Where this program keeps its change journals.
recount::JournalSettings journalSettings(const Options& options);

} // namespace vornel::batch
