#pragma once

#include "batch/Options.h"
#include "recount/journal/Journal.h"

namespace vornel::batch {

enum ExitStatus { kDone = 0, kFailed = 1, kBadUsage = 2, kDrift = 3, kTooManyChanges = 4 };

// The full correction, or the single-product one for options.product. Errors propagate.
int runCorrection(const Options& options);

// The drift report on standard output. Errors propagate.
int runCheck(const Options& options);

// Undoes the run of options.undo (or, with options.check, says what that would do).
int runUndo(const Options& options);

// Why options.explain's balances are what they are; writes nothing. Errors propagate.
int runExplain(const Options& options);

// Lists the journal folder's runs, newest first.
int runJournalList(const Options& options);

// Where this program keeps its change journals.
recount::JournalSettings journalSettings(const Options& options);

} // namespace vornel::batch
