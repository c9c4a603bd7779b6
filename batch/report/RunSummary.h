#pragma once

#include "batch/report/Json.h"
#include "db/ServerVersion.h"
#include "recount/run/RunResult.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace vornel::batch {

// The one line a correction ends with: what it changed, by table (from its journal), the
// warehouses it recounted, how long it took and where its journal is.
std::string correctionSummary(const recount::RunResult& result, std::chrono::steady_clock::duration took);

// The same as JSON: the run's result object.
void writeCorrectionJson(std::ostream& out, const recount::RunResult& result,
                         std::chrono::steady_clock::duration took);

// The server's member of a report's JSON: {"version": "5.0.4", "text": "LI-V5.0.4.1812 Firebird 5.0"}.
void writeServerJson(JsonWriter& json, const db::ServerVersion& server);
// ", Firebird 5.0.4": how a summary line names the server.
std::string serverSummary(const db::ServerVersion& server);

// "12.3 s"
std::string secondsText(std::chrono::steady_clock::duration took);
// "12.3": seconds as every summary line and JSON of the program gives them.
std::string secondsNumber(double seconds);

} // namespace vornel::batch
