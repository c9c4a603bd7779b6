#pragma once

#include "batch/options/Options.h"
#include "recount/journal/Journal.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vornel::batch {

// Where every command finds and keeps change journals: the folder --journal-dir names,
// else the one VORNEL_JOURNAL_DIR names, else the user's own. Without a store.
recount::JournalSettings journalSettings(const Options& options);

// The settings of a run's own journal: journalSettings with the run's store (runStore).
recount::JournalSettings runJournalSettings(const Options& options);

// The folders --journals lists: the one named (--journal-dir, VORNEL_JOURNAL_DIR) alone;
// else this user's own and, when this user may read it, the units' folder too.
std::vector<std::filesystem::path> listedJournalFolders(const Options& options);
// The journals of `folders`, newest first across them.
std::vector<std::filesystem::path> listedJournals(const std::vector<std::filesystem::path>& folders);
// "FOLDER or FOLDER", for messages.
std::string foldersText(const std::vector<std::filesystem::path>& folders);

} // namespace vornel::batch
