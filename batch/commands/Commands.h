#pragma once

#include "batch/options/Options.h"
#include "batch/console/ExitStatus.h"
#include "batch/console/RunConsole.h"
#include "recount/journal/Journal.h"

namespace vornel::batch {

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

// The folders --journals lists: the one named (--journal-dir, VORNEL_JOURNAL_DIR) alone;
// else this user's own and, when this user may read it, the units' folder too.
std::vector<std::filesystem::path> listedJournalFolders(const Options& options);
// The journals of `folders`, newest first across them.
std::vector<std::filesystem::path> listedJournals(const std::vector<std::filesystem::path>& folders);
// "FOLDER or FOLDER", for messages.
std::string foldersText(const std::vector<std::filesystem::path>& folders);
// Where this program keeps its change journals (with no store: see runJournalSettings).
recount::JournalSettings journalSettings(const Options& options);

} // namespace vornel::batch
