#include "batch/commands/JournalFolders.h"

#include "batch/commands/RunStore.h"
#include "recount/journal/JournalFolder.h"

#include <unistd.h>

#include <algorithm>

namespace vornel::batch {
namespace {

// Where the package's units keep the journals of the nightly runs.
const std::filesystem::path kServiceJournalFolder = "/var/lib/vornel/journal";

// The folder the command line or the setting names; none when the user's own is meant.
std::optional<std::filesystem::path> namedJournalFolder(const Options& options) {
    return options.journalDir ? options.journalDir : recount::journalFolderFromEnvironment();
}

} // namespace

recount::JournalSettings journalSettings(const Options& options) {
    recount::JournalSettings settings = recount::journalSettingsFromEnvironment("vornel-batch");
    if (const auto named = namedJournalFolder(options)) settings.folder = *named;
    return settings;
}

recount::JournalSettings runJournalSettings(const Options& options) {
    recount::JournalSettings settings = journalSettings(options);
    settings.store = runStore(options).value_or("");
    return settings;
}

// The units' folder too, when this user may read it (root, vornel), so that the nightly
// run's journal is found without knowing where the units keep it.
std::vector<std::filesystem::path> listedJournalFolders(const Options& options) {
    const recount::JournalSettings settings = journalSettings(options);
    std::vector<std::filesystem::path> folders;
    if (!settings.folder.empty()) folders.push_back(settings.folder);
    if (namedJournalFolder(options)) return folders;
    std::error_code ec;
    if (::access(kServiceJournalFolder.c_str(), R_OK | X_OK) == 0 &&
        !std::filesystem::equivalent(settings.folder, kServiceJournalFolder, ec))
        folders.push_back(kServiceJournalFolder);
    return folders;
}

std::vector<std::filesystem::path> listedJournals(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        const auto found = recount::journalFiles(folder);
        files.insert(files.end(), found.begin(), found.end());
    }
    std::stable_sort(files.begin(), files.end(), recount::startedLater);
    return files;
}

std::string foldersText(const std::vector<std::filesystem::path>& folders) {
    std::string text;
    for (size_t i = 0; i < folders.size(); ++i) text += (i == 0 ? "" : " or ") + folders[i].string();
    return text;
}

} // namespace vornel::batch
