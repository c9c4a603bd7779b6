#pragma once

#include "batch/options/Options.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace vornel::batch {

// The form of a --report file, by its name's extension.
enum class ReportForm { Html, Json, Csv };

// .html or .htm, .json, .csv (any case); none for another name.
std::optional<ReportForm> reportFormOf(const std::filesystem::path& file);

// Writes `file` whole or not at all: into a new file beside it, renamed over it once
// written and flushed. Throws std::runtime_error naming the file when it cannot.
void writeReportFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// The --report files, each written by `write` in the form its extension names.
void writeReports(const Options& options, const std::function<void(std::ostream&, Format)>& write);

// Whether the command line asks for a page, so the names are worth reading.
bool wantsHtml(const Options& options);

} // namespace vornel::batch
