#pragma once

#include "bench/MeasuredRun.h"
#include "bench/Server.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vornel::bench {

// Runs a correction program as a store runs it (`PROGRAM --connections FILE`, given a
// product id in Big5, that product alone), writing its change journal into
// `journalFolder`. Its figures are what can be seen from outside: the wall time on this
// process's monotonic clock (`wall_ns`, `run_started_ns`, `run_ended_ns`), and `retries`
// only when the program reports them. A failure's message is its standard error.
ChildCorrection runCorrectionProgram(const std::filesystem::path& program,
                                     const ServerDatabase& database,
                                     const std::optional<std::string>& product,
                                     std::optional<std::chrono::seconds> timeLimit,
                                     const std::filesystem::path& journalFolder);

// What a failed program said: its error lines ("vornel-batch: ..."), else the last line
// of its standard error.
std::string failureMessage(const std::string& errors);

} // namespace vornel::bench
