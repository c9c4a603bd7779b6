/*
 * Condenses a store's history into one overview row and ranks the rows. overviewOf fills a row
 * from one store alone; settleOverview must follow once all rows exist, since a state depends on
 * the newest report night among all stores. The notes and signed changes are then made from the
 * settled rows. Dates are compared as text throughout, and nights and skipped reports are taken as
 * oldest first.
 */
#include "batch/report/HistoryOverview.h"

#include "batch/report/Plural.h"

#include <algorithm>

namespace vornel::batch {

StoreOverview overviewOf(const StoreHistory& store) {
    StoreOverview row;
    row.store = store.store;
    row.latestReport = store.latestReport;
    // Set only when the newest report itself was skipped; an older skip followed by a counted
    // night is no present problem.
    if (!store.skipped.empty() && store.skipped.back().date == store.latestReport)
        row.latestProblem = store.skipped.back().reason;
    const size_t n = store.nights.size();
    // Latest and previous are neighbours among the counted nights, so days may lie between them.
    if (n >= 1) row.latest = NightTotal{store.nights[n - 1].date, store.nights[n - 1].total};
    if (n >= 2) row.previous = NightTotal{store.nights[n - 2].date, store.nights[n - 2].total};
    // The min keeps the unsigned start from wrapping: 45 nights start at index 15, 12 nights at 0.
    for (size_t i = n - std::min(n, kTrendNights); i < n; ++i)
        row.trend.push_back({store.nights[i].date, store.nights[i].total});
    row.recurring = store.recurring.size();
    // Those of the nights the row covers, so that it reads the same whatever else was read.
    const std::string since = row.trend.empty() ? std::string() : row.trend.front().date;
    // Without a trend the start is an empty string, so every skipped report counts.
    row.skipped = size_t(std::count_if(store.skipped.begin(), store.skipped.end(),
                                       [&](const SkippedReport& s) { return s.date >= since; }));
    return row;
}

std::string latestNight(const std::vector<StoreOverview>& rows) {
    std::string latest;
    for (const StoreOverview& row : rows) latest = std::max(latest, row.latestReport);
    return latest;
}

void settleOverview(std::vector<StoreOverview>& rows) {
    const std::string night = latestNight(rows);
    for (StoreOverview& row : rows) {
        // The order of the tests matters: the first guarantees row.latest for the last branch, and
        // a missing night outranks an unreadable older report.
        if (!row.latest) row.state = StoreState::NoReadableReport;
        else if (row.latestReport < night) row.state = StoreState::LatestMissing;
        else if (row.latestProblem) row.state = StoreState::LatestUnreadable;
        else row.state = row.latest->total.values > 0 ? StoreState::Drift : StoreState::Clean;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const StoreOverview& a, const StoreOverview& b) {
        if (a.state != b.state) return a.state < b.state;
        // A store without a counted night ranks as 0 values.
        const long long va = a.latest ? a.latest->total.values : 0, vb = b.latest ? b.latest->total.values : 0;
        if (va != vb) return va > vb;
        return a.store < b.store;
    });
}

const char* stateKey(StoreState state) {
    switch (state) {
    case StoreState::NoReadableReport: return "no_readable_report";
    case StoreState::LatestMissing: return "latest_missing";
    case StoreState::LatestUnreadable: return "latest_unreadable";
    case StoreState::Drift: return "drift";
    case StoreState::Clean: break;
    }
    return "clean";
}

const char* stateName(StoreState state) {
    switch (state) {
    case StoreState::NoReadableReport: return "no readable report";
    case StoreState::LatestMissing: return "latest night missing";
    case StoreState::LatestUnreadable: return "latest report unreadable";
    case StoreState::Drift: return "drift";
    case StoreState::Clean: break;
    }
    return "clean";
}

// A negative number brings its own minus, so only the plus is added; 0 stays unsigned.
std::string changeText(long long change) { return (change > 0 ? "+" : "") + std::to_string(change); }

std::string changeText(const recount::Quantity& change) {
    return (change > recount::Quantity() ? "+" : "") + shownText(change);
}

std::string stateNote(const StoreOverview& row, const std::string& latestNight) {
    std::string note;
    const auto add = [&](const std::string& text) { note += (note.empty() ? "" : "; ") + text; };
    if (row.latestReport < latestNight) add("no report of " + latestNight + ", the newest of " + row.latestReport);
    if (row.latestProblem) add("the report of " + row.latestReport + " is skipped: " + *row.latestProblem);
    // The newest report's skip was told above and is part of row.skipped, so one skip adds nothing
    // here while three are mentioned. Testing row.latest ensures that the trend has a first night.
    if (row.latest && row.skipped > (row.latestProblem ? 1u : 0u))
        add(counted(long(row.skipped), "report") + " skipped since " + row.trend.front().date);
    return note;
}

} // namespace vornel::batch
