#pragma once

#include "batch/report/Format.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace vornel::batch {

// Writes `file` whole or not at all: into a new file beside it, renamed over it once
// written and flushed. Throws std::runtime_error naming the file when it cannot.
void writeReportFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// The report files, each written by `write` in the form its name asks for (reportFormOf).
void writeReports(const std::vector<std::filesystem::path>& files,
                  const std::function<void(std::ostream&, Format)>& write);

// Whether a page is asked for, on standard output (`form`) or as one of `files`, so the
// names are worth reading.
bool wantsHtml(Format form, const std::vector<std::filesystem::path>& files);

} // namespace vornel::batch
