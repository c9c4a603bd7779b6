/*
 * Builds the drift history of a folder from its nightly check reports. reportFiles() groups the
 * files by store and sorts them by date; readDriftHistory() then reads them in that order, keeping
 * a CheckNight for every readable night but the per-product drifts only for a sliding window of
 * the latest ones. recurringProducts() reduces that window to the products that differ often
 * enough. The oldest-first order matters throughout: the window, its dates and each product's
 * latest values depend on it.
 */
#include "batch/DriftHistory.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>

namespace vornel::batch {
namespace {

namespace fs = std::filesystem;

struct NightFile {
    std::string date;
    fs::path file;
};

// The report files of the folder by store, each store's oldest first.
std::map<std::string, std::vector<NightFile>> reportFiles(DriftHistory& history,
                                                           const std::optional<std::string>& store) {
    std::map<std::string, std::vector<NightFile>> files;
    std::error_code ec;
    // A folder that cannot be opened sets ec and skips the loop, and a failing increment ends it;
    // both reach the throw below, so a partial listing is not returned as a whole one.
    fs::directory_iterator entry(history.folder, ec);
    for (; !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        // One that is no regular file (a FIFO, a folder) is skipped with its reason when read.
        const std::optional<ReportName> name = checkReportName(entry->path().filename().string());
        if (!name) continue;
        // Noted before the filter, so that a caller whose store matched nothing can still name the
        // stores that are there.
        history.storesInFolder.insert(name->store);
        if (!store || *store == name->store) files[name->store].push_back({name->date, entry->path()});
    }
    if (ec) throw std::runtime_error("cannot list the folder " + history.folder.string() + ": " + ec.message());
    for (auto& [name, nights] : files)
        std::sort(nights.begin(), nights.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return files;
}

// The products of the recent nights that differ in enough of them.
std::vector<RecurringProduct> recurringProducts(const std::deque<std::map<ReportId, ProductDrift>>& recent,
                                                const std::vector<std::string>& dates, Recurrence recurrence) {
    // Works on two parallel lists: dates[night] must be the date of recent[night]. A product in
    // nights 0 and 2 of three gets drifted {true, false, true} and nights 2, and is kept if
    // recurrence.nights is 2 or less.
    std::map<ReportId, RecurringProduct> products;
    for (size_t night = 0; night < recent.size(); ++night) {
        for (const auto& [id, drift] : recent[night]) {
            RecurringProduct& p = products[id];
            p.product = id;
            // Sizes the flags at the first sighting, all false; later calls change nothing.
            p.drifted.resize(recent.size());
            p.drifted[night] = true;
            ++p.nights;
            p.places.insert(drift.places.begin(), drift.places.end());
            // Overwritten on each sighting, so the latest night's date and sum remain.
            p.lastDate = dates[night];
            p.last = drift.sum;
        }
    }
    std::vector<RecurringProduct> recurring;
    for (auto& [id, p] : products)
        if (p.nights >= recurrence.nights) recurring.push_back(std::move(p));
    // Products equal in both nights and sum keep the id order of the map.
    std::stable_sort(recurring.begin(), recurring.end(), [](const auto& a, const auto& b) {
        if (a.nights != b.nights) return a.nights > b.nights;
        return a.last.absolute > b.last.absolute;
    });
    return recurring;
}

} // namespace

DriftHistory readDriftHistory(const fs::path& folder, const std::optional<std::string>& store,
                              Recurrence recurrence) {
    DriftHistory history;
    // Must be set before reportFiles() runs, which takes the folder from history.
    history.folder = folder;
    history.recurrence = recurrence;
    for (auto& [name, files] : reportFiles(history, store)) {
        StoreHistory storeHistory;
        storeHistory.store = name;
        bool anyReport = false; // of a check, counted or not
        // Products are kept for the recent nights only: a year of them would not fit.
        std::deque<std::map<ReportId, ProductDrift>> recent;
        for (const NightFile& night : files) {
            try {
                CheckReport report = readCheckReport(night.file, night.date);
                storeHistory.nights.push_back(std::move(report.night));
                recent.push_back(std::move(report.byProduct));
                // Only reports that were read enter the window, so a refused night takes no place
                // in it and an older night stays instead.
                if (recent.size() > static_cast<size_t>(recurrence.ofLast)) recent.pop_front();
                anyReport = true;
            } catch (const ReportRefused& e) {
                // A fleet's summary sits beside its stores' checks under the same kind of name.
                if (e.why() == ReportRefused::Why::OtherCommand) continue;
                history.skipped.push_back({night.file, e.why(), e.what()});
                anyReport = true;
            }
        }
        // A store that has nothing but other commands' reports is left out of stores, though its
        // name stays in storesInFolder.
        if (!anyReport) continue;
        // Both lists grow together and only recent is trimmed, so the difference cannot wrap. With
        // 10 nights and 7 recent ones, the dates start at index 3.
        for (size_t i = storeHistory.nights.size() - recent.size(); i < storeHistory.nights.size(); ++i)
            storeHistory.recentDates.push_back(storeHistory.nights[i].date);
        storeHistory.recurring = recurringProducts(recent, storeHistory.recentDates, recurrence);
        history.stores.push_back(std::move(storeHistory));
    }
    std::sort(history.skipped.begin(), history.skipped.end(),
              [](const auto& a, const auto& b) { return a.file.filename() < b.file.filename(); });
    return history;
}

} // namespace vornel::batch
