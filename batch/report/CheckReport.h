#pragma once

#include "recount/numbers/Quantity.h"

#include <compare>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

// Reading back the JSON reports of --check, as the nightly unit keeps them.
namespace vornel::batch {

// "NAME-YYYYMMDD.json": the check report of store NAME for that night.
struct ReportName {
    std::string store;
    std::string date; // YYYY-MM-DD
};
// Nullopt for any other file name, or a date no calendar has.
std::optional<ReportName> checkReportName(const std::string& fileName);

// An id as the report gives it: UTF-8, and its Big5 bytes in hex where Big5 has no
// Unicode form for them (else empty). Two ids are the same when both agree.
struct ReportId {
    std::string utf8;
    std::string bytes;
    friend auto operator<=>(const ReportId&, const ReportId&) = default;
};

// A balance row's warehouse, or the product master: nullopt, sorted after the warehouses.
struct Place {
    std::optional<ReportId> warehouse;
    friend bool operator==(const Place&, const Place&) = default;
    friend bool operator<(const Place& a, const Place& b) {
        if (a.warehouse.has_value() != b.warehouse.has_value()) return a.warehouse.has_value();
        return a.warehouse < b.warehouse;
    }
};

// An id for people: its UTF-8, and its Big5 bytes beside it where they differ.
std::string idText(const ReportId& id);
// The warehouse's id, or "(product master)".
std::string placeText(const Place& place);

// Values that differ and the exact sum of their differences' magnitudes (a value that
// is null on either side counts, and adds nothing to the sum).
struct DriftSum {
    long long values = 0;
    recount::Quantity absolute;
    void add(const std::optional<recount::Quantity>& difference);
};

// A sum as shown: at three decimals, as the balance columns hold them (0.300), or at more
// when a difference had more.
std::string shownText(const recount::Quantity& q);

// What one night's check found.
struct CheckNight {
    std::string date; // YYYY-MM-DD
    std::filesystem::path file;
    long long rowsCompared = 0;
    DriftSum total;
    std::map<Place, DriftSum> byPlace;
};

// One product's differences of a night.
struct ProductDrift {
    DriftSum sum;
    std::set<Place> places;
};

struct CheckReport {
    CheckNight night;
    std::map<ReportId, ProductDrift> byProduct;
};

// A file named as a report that cannot be counted; what() says why.
class ReportRefused : public std::runtime_error {
public:
    // OtherCommand: another command's report (a fleet's summary, a correction's), no check.
    enum class Why { Malformed, NewerSchema, OneProduct, OtherCommand };
    ReportRefused(Why why, const std::string& what) : std::runtime_error(what), why_(why) {}
    Why why() const { return why_; }

private:
    Why why_;
};

// Reads and sums the check report `file` of the night `date`. Throws ReportRefused for
// a file that is not JSON, not of the check's shape, of a newer schema_version, another
// command's, or a check of one product only: never counted as a night without drift.
CheckReport readCheckReport(const std::filesystem::path& file, const std::string& date);

} // namespace vornel::batch
