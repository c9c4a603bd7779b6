#pragma once

#include "db/ServerVersion.h"
#include "recount/RunProgress.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornel::recount {

// What a run's journal says it changed.
struct ChangeTally {
    std::size_t values = 0;
    std::map<std::string, std::size_t> valuesByTable;     // "STORE_QTY", "PRODUCT"
    // Big5 id (the empty one too); none for the product master.
    std::map<std::optional<std::string>, std::size_t> valuesByWarehouse;
    std::size_t rowsDeleted = 0;                          // scrap lines, journaled whole
};

// Counts what the journal records, committed or not (a run that stopped leaves rows of
// its last group that never committed; they are few and the undo tells them apart).
ChangeTally tallyJournal(const std::filesystem::path& journal);

struct StageTime {
    Stage stage;
    std::chrono::steady_clock::duration took;
};

// What an on-hand correction did, for the front ends to report; also for a run that
// failed, up to where it stopped.
struct RunResult {
    bool completed = false;
    std::optional<std::filesystem::path> journalFile;
    std::optional<ChangeTally> changes; // from the journal; none without one
    // Why the journal could not be read back for the tally, when it could not: the run's
    // outcome stands, its summary says so.
    std::string journalUnread;
    int warehousesRecounted = 0;        // by the on-hand passes
    std::vector<StageTime> stageTimes;  // in the order they ran
    db::ServerVersion server;           // the server the run reached; unknown before it connected
};

} // namespace vornel::recount
