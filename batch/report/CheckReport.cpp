/*
 * Turns the JSON report of one night's check back into sums: per night, per place and per product.
 * readCheckReport drives it: the parser hands over the items of "differences" one at a time,
 * addDifference sums each into the result, and refuseOtherReports stops early on a report of
 * another kind. After the parse the remaining members are checked and the listed items are
 * compared with the report's own count. Bad content ends in a ReportRefused, so a caller gets a
 * complete CheckReport or none. The rest finds the store and date in a file name and words ids,
 * places and sums for people.
 */
#include "batch/report/CheckReport.h"
#include "batch/console/TerminalText.h"

#include "batch/report/Json.h"
#include "batch/report/JsonReader.h"

#include "db/RegularFile.h"

#include <algorithm>
#include <chrono>

namespace vornel::batch {
namespace {

using Why = ReportRefused::Why;
using recount::Quantity;

// Being noreturn, it lets the checks below use a value straight after testing it, with no else
// branch.
[[noreturn]] void malformed(const std::string& what) { throw ReportRefused(Why::Malformed, what); }

// Member `name` of `object`, which must be of kind `kind` (or null, when allowed).
const json::Value& member(const json::Value& object, const std::string& name, json::Value::Kind kind,
                          const std::string& where, bool nullAllowed = false) {
    // `where` is put in front of each message, such as "difference 3: ", and is empty for the
    // report's own members.
    const json::Value* value = object.find(name);
    if (!value) malformed(where + "no \"" + name + "\"");
    if (value->kind() != kind && !(nullAllowed && value->isNull()))
        malformed(where + "\"" + name + "\" is " + json::kindName(value->kind()) + ", not " +
                  json::kindName(kind) + (nullAllowed ? " or null" : ""));
    return *value;
}

// A count as the check writes it: digits only.
long long count(const json::Value& object, const std::string& name) {
    const std::string& text = member(object, name, json::Value::Kind::Number, "").text();
    // Eighteen digits stay below the largest long long, so std::stoll cannot overflow. A sign, a
    // fraction or an exponent such as 1e3 is refused too.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        malformed("\"" + name + "\" is " + text + ", not a count");
    return std::stoll(text);
}

// NAME and NAME_bytes; nullopt when NAME is null (and NAME_bytes must be too).
std::optional<ReportId> id(const json::Value& object, const std::string& name, const std::string& where,
                           bool nullAllowed) {
    // With nullAllowed false a null NAME is refused here, so the result then always holds an id.
    // NAME_bytes may be null either way, but the member has to be present.
    const json::Value& utf8 = member(object, name, json::Value::Kind::String, where, nullAllowed);
    const json::Value& bytes = member(object, name + "_bytes", json::Value::Kind::String, where, true);
    if (utf8.isNull()) {
        if (!bytes.isNull()) malformed(where + "\"" + name + "_bytes\" without \"" + name + "\"");
        return std::nullopt;
    }
    return ReportId{utf8.text(), bytes.text()};
}

std::optional<Quantity> difference(const json::Value& d, const std::string& where) {
    const json::Value& value = member(d, "difference", json::Value::Kind::String, where, true);
    // A null difference is no error: DriftSum::add counts the value and leaves the sum as it was.
    // Text that is no decimal number is refused.
    if (value.isNull()) return std::nullopt;
    std::optional<Quantity> q = Quantity::parse(value.text());
    if (!q) malformed(where + "\"difference\" is \"" + value.text() + "\", not a decimal number");
    return q;
}

// Far beyond a store's nightly check; the file is mapped, not copied, below it.
constexpr std::uintmax_t kReportLimit = std::uintmax_t(4) << 30;

// One item of "differences", the `number`th, added to the night's sums.
void addDifference(CheckReport& result, const json::Value& d, size_t number) {
    const std::string where = "difference " + std::to_string(number) + ": ";
    if (!d.isObject()) malformed(where + std::string(json::kindName(d.kind())) + ", not an object");
    // Dereferenced without a test because id() with nullAllowed false throws instead of returning
    // nullopt.
    const ReportId product = *id(d, "product", where, false);
    const Place place{id(d, "warehouse", where, true)};
    // Only checked for presence and kind; the sums do not tell columns apart.
    member(d, "column", json::Value::Kind::String, where);
    const std::optional<Quantity> q = difference(d, where);
    result.night.total.add(q);
    result.night.byPlace[place].add(q);
    // Two columns that differ for one product in one warehouse make two values but a single place,
    // as places is a set.
    ProductDrift& drift = result.byProduct[product];
    drift.sum.add(q);
    drift.places.insert(place);
}

// Refuses what is not a check of the whole store by the members it has; `whole` when
// every member has been read, so a missing one is missing and not still to come.
void refuseOtherReports(const json::Value& report, bool whole) {
    // The version first: a newer report may differ in any other field.
    if (whole || report.find("schema_version")) {
        // While the differences are still being read, a member not seen yet is passed over; the
        // later call with `whole` set insists on it.
        const long long version = count(report, "schema_version");
        if (version > kJsonSchemaVersion)
            throw ReportRefused(Why::NewerSchema, "schema_version " + std::to_string(version) +
                                                      " is newer than this program reads (" +
                                                      std::to_string(kJsonSchemaVersion) + ")");
        if (version < 1) malformed("schema_version " + std::to_string(version));
    }
    if (whole || report.find("command")) {
        const std::string& command = member(report, "command", json::Value::Kind::String, "").text();
        if (command != "check")
            throw ReportRefused(Why::OtherCommand, "the report of \"" + command + "\", not of a check");
    }
    // Both members must have arrived before id() is called, or it would report a product_bytes
    // still to come as missing. A null product means the whole store was checked.
    if (whole || (report.find("product") && report.find("product_bytes")))
        if (std::optional<ReportId> product = id(report, "product", "", true))
            throw ReportRefused(Why::OneProduct,
                                "a check of the one product \"" + product->utf8 + "\", not of the store");
}

} // namespace

// Magnitudes are added, so +2 and -2 give 4 and opposite differences do not cancel out.
void DriftSum::add(const std::optional<Quantity>& difference) {
    ++values;
    if (difference) absolute = absolute + (*difference < Quantity() ? Quantity() - *difference : *difference);
}

std::string shownText(const Quantity& q) {
    // Never rounds to fewer decimals than the quantity has, so no digit is lost.
    const Quantity at = q.roundedTo(std::max(3, q.scale()));
    const bool negative = at.units() < 0;
    // The magnitude as unsigned, so the least int64 is safe.
    std::string digits = std::to_string(negative ? ~static_cast<std::uint64_t>(at.units()) + 1
                                                  : static_cast<std::uint64_t>(at.units()));
    const size_t scale = static_cast<size_t>(at.scale());
    // Pads with zeros until one digit stands before the point: 5 units at scale 3 become "0005",
    // then "0.005".
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale, 1, '.');
    return negative ? "-" + digits : digits;
}

std::string idText(const ReportId& id) {
    const std::string shown = shownId(id.utf8);
    return id.bytes.empty() ? shown : shown + " (Big5 " + id.bytes + ")";
}

std::string placeText(const Place& place) { return place.warehouse ? idText(*place.warehouse) : "(product master)"; }

// Works from the end of the name, so a store name may itself hold hyphens: "a-b-20240131.json"
// gives store "a-b" and date "2024-01-31".
std::optional<ReportName> checkReportName(const std::string& fileName) {
    constexpr std::string_view kSuffix = ".json";
    // NAME, '-', eight digits, ".json"
    if (fileName.size() < 1 + 1 + 8 + kSuffix.size() || !fileName.ends_with(kSuffix)) return std::nullopt;
    const std::string stem = fileName.substr(0, fileName.size() - kSuffix.size());
    const std::string digits = stem.substr(stem.size() - 8);
    // The digits are checked before std::stoi sees them, so the conversions below cannot throw.
    if (stem[stem.size() - 9] != '-' || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(std::stoi(digits.substr(0, 4))),
                                          std::chrono::month(unsigned(std::stoi(digits.substr(4, 2)))),
                                          std::chrono::day(unsigned(std::stoi(digits.substr(6, 2))))};
    // Eight digits can still name no day, as 20240230 does.
    if (!day.ok()) return std::nullopt;
    return ReportName{stem.substr(0, stem.size() - 9),
                      digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2)};
}

CheckReport readCheckReport(const std::filesystem::path& file, const std::string& date) {
    CheckReport result;
    result.night.date = date;
    result.night.file = file;
    size_t listed = 0;
    json::Value report;
    try {
        const db::MappedFile mapped(file, kReportLimit, "check report");
        // Another command's report, or a newer one, is refused at its first difference,
        // not read to its end.
        report = json::parse(mapped.text(), "differences", [&](const json::Value& before, const json::Value& d) {
            // Checked at the first difference only, with the members read before it; ones that
            // follow the array wait for the call after the parse.
            if (listed == 0) refuseOtherReports(before, false);
            // Incremented before the call, so messages number the differences from 1 and `listed`
            // ends as their count.
            addDifference(result, d, ++listed);
        });
    } catch (const db::FileRefused& e) {
        malformed(e.what());
    } catch (const json::SyntaxError& e) {
        malformed(std::string("not JSON: ") + e.what());
    } catch (const std::overflow_error&) {
        malformed("its differences add up beyond what a quantity holds");
    }
    if (!report.isObject()) malformed(std::string("JSON ") + json::kindName(report.kind()) + ", not an object");
    // Needed even after the check in the callback: a report without differences never reaches that
    // one, and members may come after the array.
    refuseOtherReports(report, true);
    result.night.rowsCompared = count(report, "rows_compared");
    member(report, "differences", json::Value::Kind::Array, "");
    const long long values = count(report, "values_differing");
    // A list shorter or longer than the report's own count is refused, since its sums would be
    // wrong for the night.
    if (values != static_cast<long long>(listed))
        malformed("\"values_differing\" is " + std::to_string(values) + " but \"differences\" lists " +
                  std::to_string(listed));
    return result;
}

} // namespace vornel::batch
