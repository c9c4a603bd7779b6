/*
 * Prints the drift history of a report folder in the chosen format. Reports that could not be
 * counted are warned about on standard error first, whatever the format, so standard output holds
 * the history alone. A named store without any report is a usage error; an empty folder without a
 * named store is not, and the writer handles it.
 */
#include "batch/Commands.h"
#include "batch/TerminalText.h"
#include "batch/ConsoleStreams.h"
#include "batch/DriftHistory.h"
#include "batch/HistoryFormat.h"

#include <iostream>

namespace vornel::batch {

int runHistory(const Options& options) {
    // options.history must be set. Without --recurring settings the defaults of Recurrence apply.
    const DriftHistory history =
        readDriftHistory(*options.history, options.store, options.recurring.value_or(Recurrence{}));
    for (const SkippedReport& skipped : history.skipped)
        std::cerr << Priority::Warning << "vornel-batch: skipped " << terminalText(skipped.file.string()) << ": " << terminalText(skipped.reason)
                  << '\n';
    // A mistyped store never reads as a store without drift.
    if (options.store && history.stores.empty()) {
        std::cerr << Priority::Error << "vornel-batch: no check reports of the store \"" << terminalText(*options.store)
                  << "\" in " << terminalText(options.history->string());
        std::string others;
        // storesInFolder is filled regardless of the store asked for, so the message can offer the
        // names that exist.
        for (const std::string& store : history.storesInFolder) others += (others.empty() ? "" : ", ") + store;
        if (!others.empty()) std::cerr << " (there: " << terminalText(others) << ")";
        std::cerr << '\n';
        return kBadUsage;
    }
    switch (options.format) {
    case Format::Json: writeHistoryJson(std::cout, history); break;
    case Format::Html: writeHistoryHtml(std::cout, history); break;
    default: writeHistoryText(std::cout, history); break;
    }
    std::cout << std::flush;
    return kDone;
}

} // namespace vornel::batch
