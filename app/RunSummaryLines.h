#pragma once

#include "recount/run/RunResult.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>

namespace vornel::app {

// The lines the log ends a correction with, Traditional Chinese with the English beside
// it: whether it completed, the values it changed per table and the scrap lines it
// deleted (from its journal, counted as the console's summary counts them), the
// warehouses it recounted, the seconds it took, its journal and the commands that undo it.
QStringList runSummaryLines(const recount::RunResult& result, std::chrono::steady_clock::duration took);

// A file as one word for a POSIX shell: bare when it holds only characters no shell
// reads specially, else in single quotes, or as $'...' with \xHH escapes when it holds
// control characters or bytes that are no UTF-8.
QString shellWord(const std::filesystem::path& file);

} // namespace vornel::app
