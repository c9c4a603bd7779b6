#pragma once

#include "batch/CheckReport.h"
#include "batch/Recurrence.h"

#include <filesystem>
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

struct StoreHistory {
    std::string store;
    std::vector<CheckNight> nights;          // oldest first
    std::vector<std::string> recentDates;    // the last Recurrence::ofLast of them, oldest first
    std::vector<RecurringProduct> recurring; // most nights first, then the larger latest sum
};

struct SkippedReport {
    std::filesystem::path file;
    ReportRefused::Why why;
    std::string reason;
};

struct DriftHistory {
    std::filesystem::path folder;
    Recurrence recurrence;
    std::vector<StoreHistory> stores;    // by name
    std::vector<SkippedReport> skipped;  // by file name
    std::set<std::string> storesInFolder; // whatever the store asked for
};

// Reads the check reports NAME-YYYYMMDD.json of `folder` (of `store` alone, when given;
// other files, and other commands' reports, are passed over) and sums them per night,
// per place and per product.
// A report that cannot be counted is listed in `skipped`, never read as a night without
// drift. Throws std::runtime_error when the folder cannot be listed.
DriftHistory readDriftHistory(const std::filesystem::path& folder, const std::optional<std::string>& store,
                              Recurrence recurrence);

} // namespace vornel::batch
