/*
 * Writes the results of a fleet run as an aligned text table, CSV, JSON or an HTML index page, and
 * as a one-line summary. The table and the CSV take their cells from the same row helper and so
 * share six columns, while the JSON and HTML writers read the results directly. State, message and
 * concern are worked out afresh from each result wherever they are needed. Stores come out in the
 * order of the results vector.
 */
#include "batch/report/FleetSummary.h"

#include "batch/report/Html.h"
#include "batch/report/Json.h"
#include "batch/report/Plural.h"
#include "batch/report/RunSummary.h"
#include "batch/report/StoreName.h"
#include "batch/report/TextTable.h"
#include "recount/journal/Csv.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace vornel::batch {
namespace {

namespace csv = recount::csv;

// Empty rather than 0 when there is no count, so a store that failed is not mistaken for one
// without drift.
std::string values(const StoreResult& r) { return r.values ? std::to_string(*r.values) : ""; }

// What the row points at: the journal of a correction, else the report; the log when
// there is neither.
std::string file(const StoreResult& r) {
    if (!r.journal.empty()) return r.journal;
    return !r.report.empty() ? r.report : r.log;
}

using Row = std::array<std::string, 6>;

// The order here is the column order of the table and the CSV: a cell moved here has to move in
// both header rows and in the table's alignment flags.
Row row(const FleetFacts& facts, const StoreResult& r) {
    return {r.store.name, storeState(r, facts.mode), values(r), secondsNumber(r.seconds), file(r),
            storeMessage(r, facts.mode)};
}

// Turns the empty strings that stand for "nothing to give" in StoreResult into no value, for the
// optional JSON fields.
std::optional<std::string> optional(const std::string& s) { return s.empty() ? std::nullopt : std::optional(s); }

} // namespace

std::string fleetSummary(const FleetFacts& facts, const std::vector<StoreResult>& results) {
    std::map<std::string, size_t> byState;
    // Keeps the states in order of first appearance, since the map would give them alphabetically.
    std::vector<std::string> order;
    for (const StoreResult& r : results) {
        const std::string state = storeState(r, facts.mode);
        // A state not met before starts at 0 in the map, so the test holds once per state and
        // order gets no duplicates.
        if (byState[state]++ == 0) order.push_back(state);
    }
    std::string text = counted(results.size(), "store");
    // Results of clean, drift, clean give "3 stores: 2 clean, 1 drift" and then the seconds. With
    // no results the loop adds nothing and the seconds follow the store count.
    const char* separator = ": ";
    for (const std::string& state : order) {
        text += separator + std::to_string(byState[state]) + " " + state;
        separator = ", ";
    }
    return text + ", " + secondsNumber(facts.seconds) + " s";
}

void writeFleetTable(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results) {
    std::vector<std::vector<std::string>> rows{
        {"STORE", "STATE", facts.check() ? "DIFFERING" : "CHANGED", "SECONDS", "FILE", "MESSAGE"}};
    for (const StoreResult& r : results) {
        const Row cells = row(facts, r);
        rows.emplace_back(cells.begin(), cells.end());
    }
    // One flag per column, true for the two numeric ones, values and seconds.
    writeAligned(out, rows, {false, false, true, true, false, false});
}

void writeFleetCsv(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results) {
    out << csv::line({"store", "state", facts.check() ? "values_differing" : "values_changed", "seconds", "file",
                      "message", "concerning"},
                     csv::LineEnd::CrLf);
    for (const StoreResult& r : results) {
        const Row cells = row(facts, r);
        // Copied out of the fixed six-cell Row because the CSV has a seventh field.
        std::vector<std::string> fields(cells.begin(), cells.end());
        // Last, so that a line-by-line reader finds it whatever the message holds.
        fields.push_back(concerning(r, facts.mode) ? "true" : "false");
        out << csv::line(fields, csv::LineEnd::CrLf);
    }
}

void writeFleetJson(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("fleet");
    json.key("mode").string(facts.mode == FleetMode::Check ? "check"
                            : facts.mode == FleetMode::Explain ? "explain" : "correction");
    json.key("jobs").integer(static_cast<long long>(facts.jobs));
    // secondsNumber gives finished text, so it goes in as a raw number and not as a quoted string.
    json.key("seconds").rawNumber(secondsNumber(facts.seconds));
    json.key("stores").beginArray();
    for (const StoreResult& r : results) {
        json.beginObject();
        json.key("store").string(r.store.name);
        json.key("definition").string(r.store.shown);
        json.key("database").optionalString(optional(r.database));
        json.key("settings").optionalString(r.hasSettings ? std::optional(r.store.settingsShown) : std::nullopt);
        json.key("state").string(storeState(r, facts.mode));
        // The -1 of a store that was not run is an internal mark and no exit status, so it is
        // written as null.
        if (r.status < 0) json.key("exit_status").null();
        else json.key("exit_status").integer(r.status);
        // The key follows the mode: check() is true for an explanation too, so values_changed
        // appears for corrections only.
        json.key(facts.check() ? "values_differing" : "values_changed");
        if (r.values) json.integer(static_cast<long long>(*r.values));
        else json.null();
        // Both limits are written whatever the mode. Null means that neither the store's settings
        // nor the command line gave one, which differs from a limit of 0.
        for (const auto& [key, limit] :
             {std::pair{"max_changes", &r.maxChanges}, std::pair{"notify_drift", &r.notifyDrift}}) {
            json.key(key);
            if (limit->count) json.integer(*limit->count);
            else json.null();
        }
        json.key("concerning").boolean(concerning(r, facts.mode));
        json.key("seconds").rawNumber(secondsNumber(r.seconds));
        json.key("report").optionalString(optional(r.report));
        json.key("journal").optionalString(optional(r.journal));
        json.key("log").optionalString(optional(r.log));
        json.key("message").optionalString(optional(storeMessage(r, facts.mode)));
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeFleetHtml(std::ostream& out, const FleetFacts& facts, const std::vector<StoreResult>& results) {
    const bool explain = facts.mode == FleetMode::Explain;
    html::Page page(out, explain ? "Vornel 連鎖店餘額說明 fleet explanation"
                         : facts.check() ? "Vornel 連鎖店檢查 fleet check" : "Vornel 連鎖店校正 fleet correction");
    out << "<h1>"
        << (explain ? html::label("連鎖店餘額說明", "Fleet balance explanation")
            : facts.check() ? html::label("連鎖店庫存差異", "Fleet drift check") : html::label("連鎖店現有數校正", "Fleet correction"))
        << "</h1>\n<dl class=\"facts\">\n";
    // The label goes out unescaped because html::label supplies the markup; the value is escaped
    // here. Text from a store or a database belongs in the value.
    auto fact = [&](const std::string& label, const std::string& value) {
        out << "<dt>" << label << "</dt><dd>" << html::escape(value) << "</dd>\n";
    };
    fact(html::label("時間", "Time"), facts.time);
    fact(html::label("版本", "Version"), "vornel-batch " + facts.version);
    fact(html::label("同時執行", "Stores at a time"), std::to_string(facts.jobs));
    fact(html::label("結果", "Result"), fleetSummary(facts, results));
    out << "</dl>\n<h2>" << html::label("各店", "Per store") << "</h2>\n";
    // A store without a count gets a bar of length 0 with its state as the text, which tells
    // "failed" from a counted "0".
    std::vector<html::Bar> bars;
    for (const StoreResult& r : results)
        bars.push_back({r.store.name, r.values ? static_cast<double>(*r.values) : 0.0,
                        r.values ? std::to_string(*r.values) : storeState(r, facts.mode)});
    html::barChart(out, "store-values",
                   facts.check() ? html::label("各店差異值數", "Values differing per store")
                               : html::label("各店變更值數", "Values changed per store"),
                   bars);
    // Headers, alignment flags and the cells pushed below must agree on the same seven columns.
    html::Table table{{html::label("門市", "Store"), html::label("資料庫", "Database"), html::label("狀態", "State"),
                       facts.check() ? html::label("差異值數", "Values differing") : html::label("變更值數", "Values changed"),
                       html::label("秒", "Seconds"), html::label("報告", "Report"), html::label("訊息", "Message")},
                      {false, false, false, true, true, false, false},
                      {}};
    for (const StoreResult& r : results) {
        // Reports sit beside the index: link them by name, so the folder can move. Only a
        // name of the store-name rule is a link: it cannot start a scheme (javascript:).
        auto link = [](const std::string& path) {
            // Drops the folders, so out/a.html becomes a.html, which resolves against the folder
            // the index is in.
            const std::string name = std::filesystem::path(path).filename().string();
            if (!isStoreName(name)) return html::textCell(name);
            return "<td><a href=\"./" + html::escape(name) + "\">" + html::escape(name) + "</a></td>";
        };
        // The link takes the report, else the log. Unlike file(), it does not put a correction's
        // journal first.
        table.rows.push_back({html::textCell(r.store.name), html::textCell(r.database),
                              html::textCell(storeState(r, facts.mode)), html::numberCell(values(r)),
                              html::numberCell(secondsNumber(r.seconds)), link(!r.report.empty() ? r.report : r.log),
                              html::textCell(storeMessage(r, facts.mode))});
    }
    html::sortableTable(out, "stores", table);
}

} // namespace vornel::batch
