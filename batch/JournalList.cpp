#include "batch/Commands.h"

#include "batch/Json.h"
#include "batch/TerminalText.h"
#include "recount/journal/JournalFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <vector>

namespace vornel::batch {

recount::JournalSettings journalSettings(const Options& options) {
    recount::JournalSettings settings = recount::journalSettingsFromEnvironment("vornel-batch");
    if (options.journalDir) settings.folder = *options.journalDir;
    return settings;
}

namespace {

// Where the package's units keep the journals of the nightly runs.
const std::filesystem::path kServiceJournalFolder = "/var/lib/vornel/journal";

} // namespace

// The folders to list: the one named (--journal-dir, VORNEL_JOURNAL_DIR) alone; else this
// user's own and, when this user may read it (root, vornel), the units' folder too, so
// that the nightly run's journal is found without knowing where the units keep it.
std::vector<std::filesystem::path> listedJournalFolders(const Options& options) {
    const recount::JournalSettings settings = journalSettings(options);
    std::vector<std::filesystem::path> folders;
    if (!settings.folder.empty()) folders.push_back(settings.folder);
    const char* named = std::getenv("VORNEL_JOURNAL_DIR");
    if (options.journalDir || (named && *named)) return folders;
    std::error_code ec;
    if (::access(kServiceJournalFolder.c_str(), R_OK | X_OK) == 0 &&
        !std::filesystem::equivalent(settings.folder, kServiceJournalFolder, ec))
        folders.push_back(kServiceJournalFolder);
    return folders;
}

namespace {

// Unreadable journals are listed with "readable": false and nulls.
void writeJournalsJson(std::ostream& out, const std::vector<std::filesystem::path>& folders,
                       const std::vector<std::filesystem::path>& files) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("journals");
    json.key("folders").beginArray();
    for (const auto& folder : folders) json.string(folder.string());
    json.endArray();
    json.key("journals").beginArray();
    for (const auto& file : files) {
        json.beginObject();
        json.key("file").string(file.string());
        std::optional<recount::JournalReader> journal;
        try {
            journal.emplace(file);
        } catch (const std::exception&) {
        }
        json.key("readable").boolean(journal.has_value());
        json.key("started").optionalString(journal ? std::optional(journal->header().started) : std::nullopt);
        json.key("mode").optionalString(journal ? std::optional(journal->header().mode) : std::nullopt);
        json.key("product").optionalString(journal && !journal->header().product.empty()
                                               ? std::optional(journal->header().product)
                                               : std::nullopt);
        json.key("rows"); // values changed and lines deleted
        if (journal) json.integer(static_cast<long long>(journal->rows()));
        else json.null();
        json.key("completed");
        if (journal) json.boolean(journal->header().completed);
        else json.null();
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace

int runJournalList(const Options& options) {
    const std::vector<std::filesystem::path> folders = listedJournalFolders(options);
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        const auto found = recount::journalFiles(folder);
        files.insert(files.end(), found.begin(), found.end());
    }
    // Names are start times: newest first across the folders.
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename() > b.filename();
    });
    if (options.format == Format::Json) {
        writeJournalsJson(std::cout, folders, files);
        return kDone;
    }
    if (folders.empty()) {
        // Nothing to list is not a failure; the folder a run would need is named there.
        std::cout << "no journal folder: neither XDG_DATA_HOME nor HOME names an absolute folder; "
                     "name one with --journal-dir\n";
        return kDone;
    }
    if (files.empty()) {
        std::cout << "no journals in " << terminalText(folders.front().string());
        for (size_t i = 1; i < folders.size(); ++i) std::cout << " or " << terminalText(folders[i].string());
        std::cout << '\n';
        return kDone;
    }
    struct Row {
        std::string started, mode, values, completed, file;
    };
    std::vector<Row> rows{{"started", "mode", "values", "completed", "file"}};
    for (const auto& file : files) {
        Row row{"?", "(unreadable)", "?", "?", terminalText(file.string())};
        try {
            const recount::JournalReader journal(file);
            // A header is the file's text: shown escaped, as the file's name.
            row.started = terminalText(journal.header().started);
            row.mode = terminalText(journal.header().mode);
            if (!journal.header().product.empty()) row.mode += " " + terminalText(journal.header().product);
            row.values = std::to_string(journal.rows());
            row.completed = journal.header().completed ? "yes" : "no";
        } catch (const std::exception&) {
        }
        rows.push_back(std::move(row));
    }
    // An undo's mode names its journal: the columns widen to the longest.
    size_t started = 0, mode = 0, values = 0, completed = 0;
    for (const Row& row : rows) {
        started = std::max(started, row.started.size());
        mode = std::max(mode, row.mode.size());
        values = std::max(values, row.values.size());
        completed = std::max(completed, row.completed.size());
    }
    for (const Row& row : rows)
        std::cout << std::left << std::setw(int(started + 2)) << row.started << std::setw(int(mode + 2))
                  << row.mode << std::right << std::setw(int(values)) << row.values << "  " << std::left
                  << std::setw(int(completed + 2)) << row.completed << row.file << '\n';
    return kDone;
}

} // namespace vornel::batch
