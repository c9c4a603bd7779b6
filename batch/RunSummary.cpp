#include "batch/RunSummary.h"

#include "recount/Journal.h"

#include <cstdio>
#include <map>

namespace vornel::batch {
namespace {

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

struct Changes {
    size_t values = 0;
    std::map<std::string, size_t> valuesByTable;
    size_t rowsDeleted = 0;
};

Changes changesIn(const std::filesystem::path& file) {
    Changes changes;
    recount::JournalReader(file).forEach([&](const recount::JournalRow& row) {
        if (row.entry.column == recount::journal_format::kWholeRow) {
            ++changes.rowsDeleted;
            return;
        }
        ++changes.values;
        ++changes.valuesByTable[row.entry.table];
    });
    return changes;
}

} // namespace

std::string secondsText(std::chrono::steady_clock::duration took) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(took).count());
    return text;
}

std::string correctionSummary(const std::optional<std::filesystem::path>& journal,
                              int warehousesRecounted, std::chrono::steady_clock::duration took,
                              bool completed) {
    std::string text = completed ? "summary: " : "summary (the run did not complete): ";
    if (journal) {
        const Changes changes = changesIn(*journal);
        text += plural(changes.values, "value", "values") + " changed";
        if (!changes.valuesByTable.empty()) {
            text += " (";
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
    text += ", " + plural(size_t(warehousesRecounted), "warehouse", "warehouses") + " recounted, " +
            secondsText(took);
    if (journal) text += ", journal: " + journal->string();
    return text;
}

} // namespace vornel::batch
