#include "batch/commands/Commands.h"
#include "batch/console/TerminalText.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/report/DriftHistory.h"
#include "batch/report/HistoryFormat.h"
#include "batch/report/HistoryOverview.h"
#include "batch/report/ReportFile.h"

#include <algorithm>
#include <functional>
#include <iostream>

namespace vornel::batch {
namespace {

namespace fs = std::filesystem;

void warnSkipped(const StoreHistory& store) {
    for (const SkippedReport& skipped : store.skipped)
        std::cerr << Priority::Warning << "vornel-batch: skipped " << terminalText(skipped.file.string()) << ": "
                  << terminalText(skipped.reason) << '\n';
}

// Reads and warns of what it skipped; nullopt when the files hold no check.
std::optional<StoreHistory> readStore(const std::string& name, const std::vector<ReportFile>& files,
                                      Recurrence recurrence, size_t nights) {
    std::optional<StoreHistory> store = readStoreHistory(name, files, recurrence, nights);
    if (store) warnSkipped(*store);
    return store;
}

// What the overview needs of a store: its trend and its recurring products' nights.
size_t overviewNights(size_t nights) { return std::min(kTrendNights, nights); }

// A store read for its page, or for its row of the overview only.
using StoreVisit = std::function<void(const StoreHistory&)>;

// The overview's rows, each store read as far as its row needs, or its page when
// `detailed` says so; `visit` gets those.
std::vector<StoreOverview> overviewRows(const ReportFolder& folder, Recurrence recurrence, size_t nights,
                                        const std::function<bool(const std::string&)>& detailed,
                                        const StoreVisit& visit) {
    std::vector<StoreOverview> rows;
    for (const auto& [name, files] : folder.stores) {
        const bool detail = detailed(name);
        const std::optional<StoreHistory> store =
            readStore(name, files, recurrence, detail ? nights : overviewNights(nights));
        if (!store) continue;
        if (detail) visit(*store);
        rows.push_back(overviewOf(*store));
    }
    settleOverview(rows);
    return rows;
}

// A mistyped store never reads as a store without drift.
int noReportsOf(const Options& options, const ReportFolder& folder) {
    std::cerr << Priority::Error << "vornel-batch: no check reports of the store \"" << terminalText(*options.store)
              << "\" in " << terminalText(options.history->string());
    std::string others;
    for (const auto& [name, files] : folder.stores) others += (others.empty() ? "" : ", ") + name;
    if (!others.empty()) std::cerr << " (there: " << terminalText(others) << ")";
    std::cerr << '\n';
    return kBadUsage;
}

// The overview and the stores' pages (or options.store's alone) into options.pages, each
// file whole; the stores' pages first, so that the overview never links a page not there.
int writePages(const Options& options, const ReportFolder& folder, Recurrence recurrence, size_t nights) {
    const fs::path& out = *options.pages;
    fs::create_directories(out);
    const HistoryPageFacts facts{folder.folder, recurrence, true};
    bool storeRead = false;
    const auto visit = [&](const StoreHistory& store) {
        storeRead = true;
        if (const std::optional<std::string> page = storePageName(store.store))
            writeReportFile(out / *page, [&](std::ostream& file) { writeStoreHtml(file, facts, store); });
        else
            std::cerr << Priority::Warning << "vornel-batch: no page for the store \"" << terminalText(store.store)
                      << "\": its name may not go into a file name (letters, digits, . _ @ -)\n";
    };
    const std::vector<StoreOverview> rows = overviewRows(
        folder, recurrence, nights, [&](const std::string& name) { return !options.store || *options.store == name; },
        visit);
    if (options.store && !storeRead) return noReportsOf(options, folder);
    writeReportFile(out / "index.html", [&](std::ostream& file) { writeOverviewHtml(file, facts, rows); });
    return kDone;
}

} // namespace

int runHistory(const Options& options) {
    const Recurrence recurrence = options.recurring.value_or(Recurrence{});
    // The recurring products need their nights read too.
    const size_t nights = std::max(options.nights ? static_cast<size_t>(*options.nights) : kHistoryNights,
                                   static_cast<size_t>(recurrence.ofLast));
    const ReportFolder folder = listReportFolder(*options.history);
    if (options.store && !folder.stores.contains(*options.store)) return noReportsOf(options, folder);
    if (options.pages) return writePages(options, folder, recurrence, nights);

    const HistoryPageFacts facts{folder.folder, recurrence, false};
    if (options.format == Format::Html && !options.store) {
        writeOverviewHtml(std::cout, facts,
                          overviewRows(folder, recurrence, nights, [](const std::string&) { return false; }, {}));
        std::cout << std::flush;
        return kDone;
    }
    DriftHistory history{folder.folder, recurrence, nights, options.store, {}};
    for (const auto& [name, files] : folder.stores)
        if (!options.store || *options.store == name)
            if (std::optional<StoreHistory> store = readStore(name, files, recurrence, nights))
                history.stores.push_back(std::move(*store));
    if (options.store && history.stores.empty()) return noReportsOf(options, folder);
    switch (options.format) {
    case Format::Html: writeStoreHtml(std::cout, facts, history.stores.front()); break;
    case Format::Json: writeHistoryJson(std::cout, history); break;
    default: writeHistoryText(std::cout, history); break;
    }
    std::cout << std::flush;
    return kDone;
}

} // namespace vornel::batch
