#include "batch/Commands.h"

#include "recount/JournalFolder.h"

#include <iomanip>
#include <iostream>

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
    std::cout << std::left << std::setw(29) << "started" << std::setw(28) << "mode" << std::right
              << std::setw(8) << "values" << "  " << std::left << std::setw(11) << "completed"
              << "file\n";
    for (const auto& file : files) {
        std::string started = "?", mode = "(unreadable)", values = "?", completed = "?";
        try {
            const recount::JournalReader journal(file);
            started = journal.header().started;
            mode = journal.header().mode;
            if (!journal.header().product.empty()) mode += " " + journal.header().product;
            values = std::to_string(journal.rows());
            completed = journal.header().completed ? "yes" : "no";
        } catch (const std::exception&) {
        }
        std::cout << std::left << std::setw(29) << started << std::setw(28) << mode << std::right
                  << std::setw(8) << values << "  " << std::left << std::setw(11) << completed
                  << file.string() << '\n';
    }
    return kDone;
}

} // namespace vornel::batch
