/*
 * Turns the outcome of a correction into one line of text: whether it completed, the changes where
 * the result carries any, the warehouses recounted, the time taken and the journal's path. It
 * writes to no stream, so the caller picks the stream and the priority.
 */
#include "batch/RunSummary.h"

#include <cstdio>
#include <map>

namespace vornel::batch {
namespace {

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string secondsText(std::chrono::steady_clock::duration took) {
    char text[32];
    // The cast to double keeps the fraction of a second: 1340 ms becomes "1.3 s".
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(took).count());
    return text;
}

std::string correctionSummary(const recount::RunResult& result, std::chrono::steady_clock::duration took) {
    std::string text = result.completed ? "summary: " : "summary (the run did not complete): ";
    if (result.changes) {
        const recount::ChangeTally& changes = *result.changes;
        text += plural(changes.values, "value", "values") + " changed";
        if (!changes.valuesByTable.empty()) {
            text += " (";
            // Empty before the first table and ", " from then on: five values in two tables read
            // "5 values changed (A 3, B 2)".
            const char* separator = "";
            for (const auto& [table, count] : changes.valuesByTable) {
                text += separator + table + " " + std::to_string(count);
                separator = ", ";
            }
            text += ")";
        }
        text += ", " + plural(changes.rowsDeleted, "scrap line", "scrap lines") + " deleted";
    } else {
        text += "no journal";
    }
    text += ", " + plural(size_t(result.warehousesRecounted), "warehouse", "warehouses") +
            " recounted, " + secondsText(took);
    if (result.journalFile) text += ", journal: " + result.journalFile->string();
    return text;
}

} // namespace vornel::batch
