#include "batch/report/DriftHistory.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vornel::batch {
namespace {

namespace fs = std::filesystem;

// The products of the recent nights (oldest first) that differ in enough of them.
std::vector<RecurringProduct> recurringProducts(const std::vector<std::map<ReportId, ProductDrift>>& recent,
                                                const std::vector<std::string>& dates, Recurrence recurrence) {
    std::map<ReportId, RecurringProduct> products;
    for (size_t night = 0; night < recent.size(); ++night) {
        for (const auto& [id, drift] : recent[night]) {
            RecurringProduct& p = products[id];
            p.product = id;
            p.drifted.resize(recent.size());
            p.drifted[night] = true;
            ++p.nights;
            p.places.insert(drift.places.begin(), drift.places.end());
            p.lastDate = dates[night];
            p.last = drift.sum;
        }
    }
    std::vector<RecurringProduct> recurring;
    for (auto& [id, p] : products)
        if (p.nights >= recurrence.nights) recurring.push_back(std::move(p));
    std::stable_sort(recurring.begin(), recurring.end(), [](const auto& a, const auto& b) {
        if (a.nights != b.nights) return a.nights > b.nights;
        return a.last.absolute > b.last.absolute;
    });
    return recurring;
}

} // namespace

ReportFolder listReportFolder(const fs::path& folder) {
    ReportFolder listed{folder, {}};
    std::error_code ec;
    fs::directory_iterator entry(folder, ec);
    for (; !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        // One that is no regular file (a FIFO, a folder) is skipped with its reason when read.
        if (const std::optional<ReportName> name = checkReportName(entry->path().filename().string()))
            listed.stores[name->store].push_back({name->date, entry->path()});
    }
    if (ec) throw std::runtime_error("cannot list the folder " + folder.string() + ": " + ec.message());
    for (auto& [name, files] : listed.stores)
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return listed;
}

std::optional<StoreHistory> readStoreHistory(const std::string& store, const std::vector<ReportFile>& files,
                                             Recurrence recurrence, size_t nights) {
    const size_t recentNights = static_cast<size_t>(recurrence.ofLast);
    nights = std::max(nights, recentNights);
    StoreHistory history;
    history.store = store;
    // Newest first while reading; products are kept for the recent nights only.
    std::vector<std::map<ReportId, ProductDrift>> recent;
    size_t unread = files.size();
    // As many skipped as counted at most: a folder of broken files is not read to its start.
    for (; unread > 0 && history.nights.size() < nights && history.skipped.size() < nights; --unread) {
        const ReportFile& night = files[unread - 1];
        try {
            CheckReport report = readCheckReport(night.file, night.date);
            history.nights.push_back(std::move(report.night));
            if (recent.size() < recentNights) recent.push_back(std::move(report.byProduct));
        } catch (const ReportRefused& e) {
            // A fleet's summary sits beside its stores' checks under the same kind of name.
            if (e.why() == ReportRefused::Why::OtherCommand) continue;
            history.skipped.push_back({night.date, night.file, e.why(), e.what()});
        }
        if (history.latestReport.empty()) history.latestReport = night.date;
    }
    if (history.latestReport.empty()) return std::nullopt;
    history.olderReports = unread;
    std::reverse(history.nights.begin(), history.nights.end());
    std::reverse(history.skipped.begin(), history.skipped.end());
    std::reverse(recent.begin(), recent.end());
    for (size_t i = history.nights.size() - recent.size(); i < history.nights.size(); ++i)
        history.recentDates.push_back(history.nights[i].date);
    history.recurring = recurringProducts(recent, history.recentDates, recurrence);
    return history;
}

} // namespace vornel::batch
