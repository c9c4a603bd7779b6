#pragma once

#include "batch/report/CheckReport.h"
#include "batch/report/Recurrence.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vornel::batch {

// A product that differs in the recent nights again and again.
struct RecurringProduct {
    ReportId product;
    std::vector<bool> drifted; // per recent night, oldest first
    int nights = 0;            // how many of them
    std::set<Place> places;    // where it differed in those nights
    std::string lastDate;      // the latest night it differed
    DriftSum last;             // its differences that night
};

struct SkippedReport {
    std::string date; // of the file name
    std::filesystem::path file;
    ReportRefused::Why why;
    std::string reason;
};

struct StoreHistory {
    std::string store;
    std::vector<CheckNight> nights;          // the last ones read, oldest first
    std::vector<std::string> recentDates;    // the last Recurrence::ofLast of them, oldest first
    std::vector<RecurringProduct> recurring; // most nights first, then the larger latest sum
    std::vector<SkippedReport> skipped;      // among the nights read, oldest first
    std::string latestReport;                // the night of its newest check report, counted or not
    size_t olderReports = 0;                 // report files before the nights read, left unread
};

// The report files NAME-YYYYMMDD.json of a folder, by store, each store's oldest first.
struct ReportFile {
    std::string date; // YYYY-MM-DD
    std::filesystem::path file;
};
struct ReportFolder {
    std::filesystem::path folder;
    std::map<std::string, std::vector<ReportFile>> stores;
};

// Lists `folder`; other files are passed over. Throws std::runtime_error when the folder
// cannot be listed.
ReportFolder listReportFolder(const std::filesystem::path& folder);

// Reads a store's reports newest first until `nights` of them (at least the recurrence's
// n) are counted, or as many skipped, and sums them per night, per place and per product;
// older files are not read, so a year of reports costs what `nights` of them do. A report that cannot be
// counted is listed in `skipped`, never read as a night without drift. Nullopt when none
// of the files is a check's (a fleet's summaries are named as a store's reports are).
std::optional<StoreHistory> readStoreHistory(const std::string& store, const std::vector<ReportFile>& files,
                                             Recurrence recurrence, size_t nights);

// How many nights a store's page shows when no --nights is given.
inline constexpr size_t kHistoryNights = 90;

// The history of a whole folder, or of one store, held whole for text and JSON.
struct DriftHistory {
    std::filesystem::path folder;
    Recurrence recurrence;
    size_t nights = kHistoryNights;
    std::optional<std::string> store; // the one store asked for; else the overview comes first
    std::vector<StoreHistory> stores; // by name
};

} // namespace vornel::batch
