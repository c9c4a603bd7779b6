#pragma once

#include "batch/options/Options.h"
#include "batch/console/ExitStatus.h"
#include "batch/console/RunConsole.h"

namespace vornel::batch {

// The command `options` names, its failures told on the console's error stream as
// every command tells them (reportingFailures); first a warning when the definition it
// reads may be read by others.
int runCommand(const Options& options, const RunConsole& console);

// The full correction, or the single-product one for options.product. Errors propagate.
int runCorrection(const Options& options, const RunConsole& console);

// The drift report on the console's output. Errors propagate.
int runCheck(const Options& options, const RunConsole& console);

// What --undo takes for the newest correction of the run's store (runStore).
inline constexpr const char* kLastJournal = "last";

// Undoes the run of options.undo (or, with options.check, says what that would do).
int runUndo(const Options& options);

// Why options.explain's balances are what they are; writes nothing. Errors propagate.
int runExplain(const Options& options, const RunConsole& console);

// Lists the journal folder's runs, newest first.
int runJournalList(const Options& options);

// The check or correction of every store of options.fleet, with one summary.
// `answers`: someone at a terminal to ask before a correction (see RunConsole).
int runFleetCommand(const Options& options, std::istream* answers = nullptr);

// Drops the views and the claim table this program left in the database (with
// options.check, lists them only).
int runRemoveObjects(const Options& options);
// The trend of the check reports in the folder options.history. Errors propagate.
int runHistory(const Options& options);

} // namespace vornel::batch
