/*
 * Writes the drift history of stores, gathered from their check reports, as plain text or as JSON.
 * Both writers begin with an overview across the stores, left out when history.store is set, and
 * then take the stores one at a time: nights, drift per warehouse, recurring products.
 * overviewRows builds the overview for both, so they show the same rows in the same order. The
 * text fits its cells into aligned tables with "-" for a missing figure, where the JSON keeps the
 * key and writes null.
 */
#include "batch/report/HistoryFormat.h"
#include "batch/console/TerminalText.h"

#include "batch/report/Json.h"
#include "batch/report/Plural.h"
#include "batch/report/TextTable.h"

#include <algorithm>

namespace vornel::batch {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string nightsText(const StoreHistory& store) {
    const size_t n = store.nights.size();
    // front() and back() below need at least one night, so an empty list has to leave here.
    if (n == 0) return "no report could be read";
    return std::to_string(n) + (n == 1 ? " night, " + store.nights.front().date
                                       : " nights, " + store.nights.front().date + " to " + store.nights.back().date);
}

// "x" a night the product differed, "." one it did not, oldest first.
std::string pattern(const std::vector<bool>& drifted) {
    // Drift on the first and third of three nights gives "x.x".
    std::string text;
    for (bool d : drifted) text += d ? 'x' : '.';
    return text;
}

std::string placesText(const std::set<Place>& places) {
    std::string text;
    // The set has already dropped repeats and fixed the order, so equal sets give equal text.
    for (const Place& place : places) text += (text.empty() ? "" : ", ") + placeText(place);
    return text;
}

void writeRecurringText(std::ostream& out, const StoreHistory& store, Recurrence recurrence) {
    // The nights actually at hand, which can be fewer than asked for. With 7 asked and 4 read, the
    // heading says "last 7 nights (only 4 read, ...)" and the NIGHTS column counts out of 4.
    const size_t recent = store.recentDates.size();
    out << "\nProducts that differ in at least " << recurrence.nights << " of the last " << recurrence.ofLast
        << " nights";
    // Without this test front() and back() would be called on an empty list. A single night is
    // shown as one date, without "to".
    if (recent > 0)
        out << " (" << (recent < size_t(recurrence.ofLast) ? "only " + std::to_string(recent) + " read, " : "")
            << store.recentDates.front() << (recent > 1 ? " to " + store.recentDates.back() : "") << ")";
    out << ":\n";
    if (store.recurring.empty()) {
        out << "none\n";
        return;
    }
    // NIGHTS and PATTERN cover the recent nights together, while VALUES and the sum are those of
    // the one night in LAST NIGHT.
    Rows rows{{"PRODUCT", "NIGHTS", "PATTERN", "LAST NIGHT", "VALUES", "SUM OF |DIFFERENCE|", "WAREHOUSES"}};
    for (const RecurringProduct& p : store.recurring)
        rows.push_back({idText(p.product), std::to_string(p.nights) + " of " + std::to_string(recent),
                        pattern(p.drifted), p.lastDate, std::to_string(p.last.values), shownText(p.last.absolute),
                        placesText(p.places)});
    writeAligned(out, rows, {false, true, false, false, true, true, false});
}

// The values differing of the nights drawn, each a block from low to high, oldest first.
std::string trendText(const std::vector<NightTotal>& trend) {
    static const char* const kBlocks[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
    // The scale is the highest night of this one trend, so blocks of equal height in two stores'
    // rows can stand for different counts.
    long long most = 0;
    for (const NightTotal& night : trend) most = std::max(most, night.total.values);
    // The lowest block is kept for 0; other counts get index 1 to 7 by integer division. With a
    // highest night of 12, the counts 0, 1, 6 and 12 give 0, 1, 4 and 7. If all nights are 0, most
    // is 0 too, but the first branch is taken and nothing is divided by it.
    std::string text;
    // Any drift stands above a night without.
    for (const NightTotal& night : trend)
        text += kBlocks[night.total.values == 0 ? 0 : 1 + std::min<long long>(6, 6 * night.total.values / most)];
    return text;
}

std::vector<StoreOverview> overviewRows(const DriftHistory& history) {
    std::vector<StoreOverview> rows;
    for (const StoreHistory& store : history.stores) rows.push_back(overviewOf(store));
    // Runs once all the rows are in, because it works on the list as a whole and not on a single
    // store.
    settleOverview(rows);
    return rows;
}

void writeOverviewText(std::ostream& out, const std::vector<StoreOverview>& rows) {
    // One date for the whole overview: it goes into the heading and, with each row, into
    // stateNote.
    const std::string latest = latestNight(rows);
    out << counted(long(rows.size()), "store") << ", the latest night " << latest << " (trend: values differing in the last "
        << kTrendNights << " nights with a report):\n";
    // Ten columns. The branches below must add the same number of cells with or without a night,
    // three for the latest night and two for the change, or the later cells slip under the wrong
    // heading.
    Rows table{{"STORE", "STATE", "LATEST NIGHT", "VALUES", "SUM OF |DIFFERENCE|", "CHANGE", "SUM CHANGE", "TREND",
                "RECURRING", "NOTE"}};
    for (const StoreOverview& row : rows) {
        std::vector<std::string> cells{row.store, stateName(row.state)};
        if (row.latest)
            cells.insert(cells.end(), {row.latest->date, std::to_string(row.latest->total.values),
                                       shownText(row.latest->total.absolute)});
        else
            cells.insert(cells.end(), {"-", "-", "-"});
        // A change needs two nights and is the latest minus the previous: 5 values after 8 is a
        // change of -3, so a negative one means less drift.
        if (row.latest && row.previous)
            cells.insert(cells.end(), {changeText(row.latest->total.values - row.previous->total.values),
                                       changeText(row.latest->total.absolute - row.previous->total.absolute)});
        else
            cells.insert(cells.end(), {"-", "-"});
        cells.insert(cells.end(), {trendText(row.trend), std::to_string(row.recurring), stateNote(row, latest)});
        table.push_back(std::move(cells));
    }
    writeAligned(out, table, {false, false, false, true, true, true, true, false, true, false});
}

void writeJsonDate(JsonWriter& json, const std::string& name, const std::optional<NightTotal>& night) {
    // The key is written even when there is no night, so the set of keys is the same for each
    // store.
    json.key(name).optionalString(night ? std::optional(night->date) : std::nullopt);
}

// Adds two keys to the object the caller has open, so it must be called between two complete
// members of that object.
void writeOverviewJson(JsonWriter& json, const std::vector<StoreOverview>& rows) {
    json.key("latest_night").string(latestNight(rows));
    json.key("overview").beginArray(); // the stores to look at first
    for (const StoreOverview& row : rows) {
        json.beginObject();
        json.key("store").string(row.store);
        json.key("state").string(stateKey(row.state));
        json.key("latest_report").string(row.latestReport);
        json.key("latest_report_skipped").optionalString(row.latestProblem);
        writeJsonDate(json, "latest_night", row.latest);
        // With no night, both figures are null and not 0, since 0 would claim a check that found
        // no drift.
        if (row.latest) {
            json.key("values_differing").integer(row.latest->total.values);
            json.key("sum_abs_difference").string(row.latest->total.absolute.text());
        } else {
            json.key("values_differing").null().key("sum_abs_difference").null();
        }
        writeJsonDate(json, "previous_night", row.previous);
        // Same rule as the text's change columns: both nights are needed, and the sign is latest
        // minus previous.
        if (row.latest && row.previous) {
            json.key("change_values_differing").integer(row.latest->total.values - row.previous->total.values);
            json.key("change_sum_abs_difference")
                .string((row.latest->total.absolute - row.previous->total.absolute).text());
        } else {
            json.key("change_values_differing").null().key("change_sum_abs_difference").null();
        }
        // The figures behind the text's blocks, unscaled, so a reader of the JSON can compare
        // stores with each other.
        json.key("trend").beginArray();
        for (const NightTotal& night : row.trend) {
            json.beginObject();
            json.key("date").string(night.date);
            json.key("values_differing").integer(night.total.values);
            json.key("sum_abs_difference").string(night.total.absolute.text());
            json.endObject();
        }
        json.endArray();
        json.key("recurring_products").integer(static_cast<long long>(row.recurring));
        json.key("skipped").integer(static_cast<long long>(row.skipped));
        json.endObject();
    }
    json.endArray();
}

// Writes two keys per id: "warehouse" gives warehouse and warehouse_bytes. The second has a value
// only when the id carries bytes, and with no id, as for the product master, neither has one.
void writeJsonId(JsonWriter& json, const std::string& name, const std::optional<ReportId>& id) {
    json.key(name).optionalString(id ? std::optional(id->utf8) : std::nullopt);
    json.key(name + "_bytes").optionalString(id && !id->bytes.empty() ? std::optional(id->bytes) : std::nullopt);
}

// Writes into whichever object is open, which gives a night's total and each warehouse's share the
// same two keys.
void writeJsonSum(JsonWriter& json, const DriftSum& sum) {
    json.key("values_differing").integer(sum.values);
    json.key("sum_abs_difference").string(sum.absolute.text());
}

} // namespace

void writeHistoryText(std::ostream& out, const DriftHistory& history) {
    // Leaves before the overview, so latestNight is not asked here about an empty list of rows.
    if (history.stores.empty()) {
        out << "no check reports (NAME-YYYYMMDD.json) in " << terminalText(history.folder.string()) << '\n';
        return;
    }
    // Decides whether a blank line goes before a store: the first one has none when no overview
    // stands above it.
    bool first = true;
    if (!history.store) {
        writeOverviewText(out, overviewRows(history));
        first = false;
    }
    for (const StoreHistory& store : history.stores) {
        out << (first ? "" : "\n") << "Store " << terminalText(store.store) << ": " << nightsText(store);
        if (store.olderReports > 0) out << " (" << counted(long(store.olderReports), "older report") << " not read: --nights)";
        out << '\n';
        first = false;
        // The heading has already said that no report could be read; empty tables would add
        // nothing.
        if (store.nights.empty()) continue;
        Rows nights{{"NIGHT", "ROWS COMPARED", "VALUES DIFFERING", "SUM OF |DIFFERENCE|"}};
        Rows places{{"NIGHT", "WAREHOUSE", "VALUES DIFFERING", "SUM OF |DIFFERENCE|"}};
        for (const CheckNight& night : store.nights) {
            nights.push_back({night.date, std::to_string(night.rowsCompared), std::to_string(night.total.values),
                              shownText(night.total.absolute)});
            // One row per night and place, so a night without drift has no row in this table but
            // still has one in the nights table.
            for (const auto& [place, sum] : night.byPlace)
                places.push_back(
                    {night.date, placeText(place), std::to_string(sum.values), shownText(sum.absolute)});
        }
        writeAligned(out, nights, {false, true, true, true});
        out << "\nPer warehouse, the nights with drift:\n";
        // The header row is in the list from the start, so a size of 1 means that no place had
        // drift.
        if (places.size() == 1) out << "none\n";
        else writeAligned(out, places, {false, false, true, true});
        writeRecurringText(out, store, history.recurrence);
    }
}

void writeHistoryJson(std::ostream& out, const DriftHistory& history) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("history");
    json.key("folder").string(history.folder.string());
    json.key("recurring_nights").integer(history.recurrence.nights);
    json.key("recurring_of_last").integer(history.recurrence.ofLast);
    json.key("nights_read").integer(static_cast<long long>(history.nights));
    // The same condition as in the text: a history for one store has no overview and goes straight
    // on to the stores.
    if (!history.store) writeOverviewJson(json, overviewRows(history));
    json.key("stores").beginArray();
    for (const StoreHistory& store : history.stores) {
        json.beginObject();
        json.key("store").string(store.store);
        json.key("latest_report").string(store.latestReport);
        json.key("older_reports_not_read").integer(static_cast<long long>(store.olderReports));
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
        // The dates that the recurring products are judged on, given apart from the nights above
        // so that nights_differing can be read against their number.
        json.key("recent_nights").beginArray();
        for (const std::string& date : store.recentDates) json.string(date);
        json.endArray();
        json.key("recurring_products").beginArray();
        for (const RecurringProduct& p : store.recurring) {
            json.beginObject();
            writeJsonId(json, "product", p.product);
            json.key("nights_differing").integer(p.nights);
            json.key("nights").beginArray();
            // drifted runs parallel to recentDates, index for index: x.x writes the first and the
            // third date. Code that changes one list must change the other alike, or wrong dates
            // are written.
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
            // The three last_night keys belong together: the date and that one night's figures,
            // not sums over the nights listed above.
            json.key("last_night").string(p.lastDate);
            json.key("last_night_values_differing").integer(p.last.values);
            json.key("last_night_sum_abs_difference").string(p.last.absolute.text());
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    // Gathered from all the stores into one list at the top level, so a skipped report is named
    // here even if its store has no night to show.
    std::vector<SkippedReport> skipped;
    for (const StoreHistory& store : history.stores) skipped.insert(skipped.end(), store.skipped.begin(), store.skipped.end());
    // Ordered by file name without the folder, which makes the list independent of the order of
    // the stores.
    std::sort(skipped.begin(), skipped.end(),
              [](const auto& a, const auto& b) { return a.file.filename() < b.file.filename(); });
    json.key("skipped").beginArray();
    for (const SkippedReport& s : skipped) {
        json.beginObject();
        json.key("file").string(s.file.string());
        json.key("reason").string(s.reason);
        // Set apart from the reason's wording so that a program can recognize a report of a newer
        // schema without reading the sentence.
        json.key("newer_schema").boolean(s.why == ReportRefused::Why::NewerSchema);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace vornel::batch
