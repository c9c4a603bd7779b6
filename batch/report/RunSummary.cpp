/*
 * Turns the result of a correction run into either one JSON object or one line of text. Both forms
 * draw on the same RunResult and the same helpers for seconds, so their figures agree. Whether the
 * result holds changes decides the shape of each: with them come counts by table, without them a
 * null in the JSON and a short reason in the text. The JSON goes out member by member as the calls
 * are made, so the order of the calls is the order of the members.
 */
#include "batch/report/RunSummary.h"

#include "batch/report/Json.h"
#include "batch/report/Plural.h"

#include <cstdio>
#include <map>

namespace vornel::batch {
namespace {

double secondsOf(std::chrono::steady_clock::duration took) { return std::chrono::duration<double>(took).count(); }

} // namespace

void writeServerJson(JsonWriter& json, const db::ServerVersion& server) {
    json.key("server");
    // Null stands for a server of which nothing is known. With a text but no recognised number,
    // the object is still written and only its version is left without a value.
    if (!server.known() && server.text.empty()) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("version").optionalString(server.known() ? std::optional(server.number()) : std::nullopt);
    json.key("text").string(server.text);
    json.endObject();
}

std::string serverSummary(const db::ServerVersion& server) {
    // The leading comma is part of the result, so callers append it as it is and an unknown
    // version leaves no stray separator.
    return server.known() ? ", Firebird " + server.number() : "";
}

std::string secondsNumber(double seconds) {
    char text[32];
    // Rounds to one decimal: 12.34 gives "12.3" and 0.04 gives "0.0".
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

void writeCorrectionJson(std::ostream& out, const recount::RunResult& result,
                         std::chrono::steady_clock::duration took) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("correction");
    json.key("completed").boolean(result.completed);
    json.key("changes");
    // Missing changes are written as null, which a reader can tell from a run that changed nothing
    // and reports zeros.
    if (result.changes) {
        const recount::ChangeTally& changes = *result.changes;
        json.beginObject();
        json.key("values_changed").integer(static_cast<long long>(changes.values));
        json.key("values_by_table").beginObject();
        for (const auto& [table, count] : changes.valuesByTable)
            json.key(table).integer(static_cast<long long>(count));
        json.endObject();
        json.key("values_by_warehouse").beginArray();
        for (const auto& [warehouse, count] : changes.valuesByWarehouse) {
            json.beginObject();
            json.optionalId("warehouse", warehouse);
            json.key("values").integer(static_cast<long long>(count));
            json.endObject();
        }
        json.endArray();
        json.key("scrap_lines_deleted").integer(static_cast<long long>(changes.rowsDeleted));
        json.endObject();
    } else {
        json.null();
    }
    json.key("warehouses_recounted").integer(result.warehousesRecounted);
    json.key("seconds").rawNumber(secondsNumber(secondsOf(took)));
    writeServerJson(json, result.server);
    json.key("journal").optionalString(result.journalFile ? std::optional(result.journalFile->string()) : std::nullopt);
    // Unlike the members above, this key appears only when there is a reason to give.
    if (!result.journalUnread.empty()) json.key("journal_unread").string(result.journalUnread);
    json.endObject();
}

std::string secondsText(std::chrono::steady_clock::duration took) { return secondsNumber(secondsOf(took)) + " s"; }

std::string correctionSummary(const recount::RunResult& result, std::chrono::steady_clock::duration took) {
    std::string text = result.completed ? "summary: " : "summary (the run did not complete): ";
    if (result.changes) {
        const recount::ChangeTally& changes = *result.changes;
        text += counted(changes.values, "value") + " changed";
        if (!changes.valuesByTable.empty()) {
            text += " (";
            // Empty before the first table and a comma afterwards, so counts of 3 and 2 read " (A
            // 3, B 2)".
            const char* separator = "";
            for (const auto& [table, count] : changes.valuesByTable) {
                text += separator + table + " " + std::to_string(count);
                separator = ", ";
            }
            text += ")";
        }
        text += ", " + counted(changes.rowsDeleted, "scrap line") + " deleted";
    } else if (!result.journalUnread.empty()) {
        text += "the journal could not be read back (" + result.journalUnread + ")";
    } else {
        text += "no journal";
    }
    // The server part brings its own comma, so the tail reads ", 1 warehouse recounted, 12.3 s,
    // Firebird 5.0.4".
    text += ", " + counted(result.warehousesRecounted, "warehouse") +
            " recounted, " + secondsText(took) + serverSummary(result.server);
    if (result.journalFile) text += ", journal: " + result.journalFile->string();
    return text;
}

} // namespace vornel::batch
