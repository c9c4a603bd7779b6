#include "batch/Commands.h"

#include "recount/JournalFolder.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <vector>

namespace vornel::batch {

recount::JournalSettings journalSettings(const Options& options) {
    recount::JournalSettings settings = recount::journalSettingsFromEnvironment("vornel-batch");
    if (options.journalDir) settings.folder = *options.journalDir;
    return settings;
}

int runJournalList(const Options& options) {
    const recount::JournalSettings settings = journalSettings(options);
    const auto files = recount::journalFiles(settings.folder);
    if (files.empty()) {
        std::cout << "no journals in " << settings.folder.string() << '\n';
        return kDone;
    }
    struct Row {
        std::string started, mode, values, completed, file;
    };
    std::vector<Row> rows{{"started", "mode", "values", "completed", "file"}};
    for (const auto& file : files) {
        Row row{"?", "(unreadable)", "?", "?", file.string()};
        try {
            const recount::JournalReader journal(file);
            row.started = journal.header().started;
            row.mode = journal.header().mode;
            if (!journal.header().product.empty()) row.mode += " " + journal.header().product;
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
