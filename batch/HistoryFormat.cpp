/*
 * Writes a DriftHistory as text tables or as JSON. Both writers walk the stores in the order they
 * are given and compute nothing new: sums, recent dates and recurring products arrive ready. The
 * text is meant for a terminal, so the folder and store names are escaped and missing data is put
 * into words; the JSON keeps the plain strings, exact sums and explicit nulls. Reports that were
 * skipped appear only in the JSON.
 */
#include "batch/HistoryFormat.h"
#include "batch/TerminalText.h"

#include "batch/Json.h"
#include "batch/TextTable.h"

namespace vornel::batch {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string nightsText(const StoreHistory& store) {
    const size_t n = store.nights.size();
    // Happens when every report of the store was refused. It also guards front() and back() below.
    if (n == 0) return "no report could be read";
    return std::to_string(n) + (n == 1 ? " night, " + store.nights.front().date
                                       : " nights, " + store.nights.front().date + " to " + store.nights.back().date);
}

// "x" a night the product differed, "." one it did not, oldest first.
std::string pattern(const std::vector<bool>& drifted) {
    // {true, false, true} becomes "x.x", one character per recent night.
    std::string text;
    for (bool d : drifted) text += d ? 'x' : '.';
    return text;
}

std::string placesText(const std::set<Place>& places) {
    std::string text;
    for (const Place& place : places) text += (text.empty() ? "" : ", ") + placeText(place);
    return text;
}

void writeRecurringText(std::ostream& out, const StoreHistory& store, Recurrence recurrence) {
    // May be smaller than ofLast when the store has fewer readable reports. With ofLast 7 and
    // three dates the heading adds "only 3 read, " before the first and last date.
    const size_t recent = store.recentDates.size();
    out << "\nProducts that differ in at least " << recurrence.nights << " of the last " << recurrence.ofLast
        << " nights";
    // Guards front() and back(), which need at least one date.
    if (recent > 0)
        out << " (" << (recent < size_t(recurrence.ofLast) ? "only " + std::to_string(recent) + " read, " : "")
            << store.recentDates.front() << (recent > 1 ? " to " + store.recentDates.back() : "") << ")";
    out << ":\n";
    if (store.recurring.empty()) {
        out << "none\n";
        return;
    }
    Rows rows{{"PRODUCT", "NIGHTS", "PATTERN", "LAST NIGHT", "VALUES", "SUM OF |DIFFERENCE|", "WAREHOUSES"}};
    for (const RecurringProduct& p : store.recurring)
        rows.push_back({idText(p.product), std::to_string(p.nights) + " of " + std::to_string(recent),
                        pattern(p.drifted), p.lastDate, std::to_string(p.last.values), shownText(p.last.absolute),
                        placesText(p.places)});
    // One flag per column in the order of the header row, set for those that hold figures; a new
    // column needs its flag here too.
    writeAligned(out, rows, {false, true, false, false, true, true, false});
}

void writeJsonId(JsonWriter& json, const std::string& name, const std::optional<ReportId>& id) {
    // Writes two members, for example "warehouse" and "warehouse_bytes". Both are null when there
    // is no id, and the second is also null when the id carries no separate bytes.
    json.key(name).optionalString(id ? std::optional(id->utf8) : std::nullopt);
    json.key(name + "_bytes").optionalString(id && !id->bytes.empty() ? std::optional(id->bytes) : std::nullopt);
}

void writeJsonSum(JsonWriter& json, const DriftSum& sum) {
    json.key("values_differing").integer(sum.values);
    // Written as a string because many JSON readers turn numbers into binary floating point, which
    // would round a decimal sum.
    json.key("sum_abs_difference").string(sum.absolute.text());
}

} // namespace

void writeHistoryText(std::ostream& out, const DriftHistory& history) {
    if (history.stores.empty()) {
        out << "no check reports (NAME-YYYYMMDD.json) in " << terminalText(history.folder.string()) << '\n';
        return;
    }
    bool first = true;
    for (const StoreHistory& store : history.stores) {
        out << (first ? "" : "\n") << "Store " << terminalText(store.store) << ": " << nightsText(store) << '\n';
        first = false;
        // With no night read, the store's heading is all there is to show.
        if (store.nights.empty()) continue;
        // Both tables are filled in one pass over the nights. A night with an empty byPlace still
        // gets its line in the first table but none in the second.
        Rows nights{{"NIGHT", "ROWS COMPARED", "VALUES DIFFERING", "SUM OF |DIFFERENCE|"}};
        Rows places{{"NIGHT", "WAREHOUSE", "VALUES DIFFERING", "SUM OF |DIFFERENCE|"}};
        for (const CheckNight& night : store.nights) {
            nights.push_back({night.date, std::to_string(night.rowsCompared), std::to_string(night.total.values),
                              shownText(night.total.absolute)});
            for (const auto& [place, sum] : night.byPlace)
                places.push_back(
                    {night.date, placeText(place), std::to_string(sum.values), shownText(sum.absolute)});
        }
        writeAligned(out, nights, {false, true, true, true});
        out << "\nPer warehouse, the nights with drift:\n";
        // Only the header row is present, so no night had drift in any place.
        if (places.size() == 1) out << "none\n";
        else writeAligned(out, places, {false, false, true, true});
        writeRecurringText(out, store, history.recurrence);
    }
}

// Keys and values must alternate inside an object, and each begin needs its matching end. Without
// stores or skipped reports the arrays are still written, empty, so a reader finds the same
// members every time.
void writeHistoryJson(std::ostream& out, const DriftHistory& history) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("history");
    json.key("folder").string(history.folder.string());
    json.key("recurring_nights").integer(history.recurrence.nights);
    json.key("recurring_of_last").integer(history.recurrence.ofLast);
    json.key("stores").beginArray();
    for (const StoreHistory& store : history.stores) {
        json.beginObject();
        json.key("store").string(store.store);
        json.key("nights").beginArray();
        for (const CheckNight& night : store.nights) {
            json.beginObject();
            json.key("date").string(night.date);
            json.key("file").string(night.file.string());
            json.key("rows_compared").integer(night.rowsCompared);
            writeJsonSum(json, night.total);
            json.key("warehouses").beginArray(); // those that differ; null: the product master
            for (const auto& [place, sum] : night.byPlace) {
                json.beginObject();
                writeJsonId(json, "warehouse", place.warehouse);
                writeJsonSum(json, sum);
                json.endObject();
            }
            json.endArray();
            json.endObject();
        }
        json.endArray();
        // The dates of the window that the recurring products below were judged on; "nights" above
        // lists all the nights read.
        json.key("recent_nights").beginArray();
        for (const std::string& date : store.recentDates) json.string(date);
        json.endArray();
        json.key("recurring_products").beginArray();
        for (const RecurringProduct& p : store.recurring) {
            json.beginObject();
            writeJsonId(json, "product", p.product);
            json.key("nights_differing").integer(p.nights);
            json.key("nights").beginArray();
            // drifted and recentDates share their indexes, since both come from the same window.
            // {true, false, true} writes the first and third date, where the text shows "x.x".
            for (size_t i = 0; i < p.drifted.size(); ++i)
                if (p.drifted[i]) json.string(store.recentDates[i]);
            json.endArray();
            json.key("warehouses").beginArray();
            for (const Place& place : p.places) {
                json.beginObject();
                writeJsonId(json, "warehouse", place.warehouse);
                json.endObject();
            }
            json.endArray();
            json.key("last_night").string(p.lastDate);
            json.key("last_night_values_differing").integer(p.last.values);
            // Spelled out instead of calling writeJsonSum(), whose key names do not say that the
            // sum covers the last night only.
            json.key("last_night_sum_abs_difference").string(p.last.absolute.text());
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.key("skipped").beginArray();
    for (const SkippedReport& s : history.skipped) {
        json.beginObject();
        json.key("file").string(s.file.string());
        json.key("reason").string(s.reason);
        // Lets a program tell a report with a newer schema from the other reasons without parsing
        // the reason text.
        json.key("newer_schema").boolean(s.why == ReportRefused::Why::NewerSchema);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace vornel::batch
