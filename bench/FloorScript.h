#pragma once

#include "db/SqlConnection.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vornel::bench {

// What a database administrator would run instead of a correction: one script in one
// transaction, per recounted warehouse a MERGE of the lent and then the on-hand totals
// (from the same unions as the views) into the balances that differ, the roll-ups as
// grouped statements, one commit. It holds its locks for its whole length, so it is no
// option on an open store; its time is the mark a correction is measured against.
std::vector<std::string> floorScript(db::SqlConnection& connection);

struct FloorRun {
    std::chrono::steady_clock::time_point started;
    std::chrono::nanoseconds wall{};
    size_t statements = 0;
};

// Builds the script and runs it on the database of `definitionFile` in one transaction;
// the wall time counts the script alone, building it not.
FloorRun runFloorScript(const std::filesystem::path& definitionFile);

} // namespace vornel::bench
