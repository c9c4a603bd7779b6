#pragma once

#include <filesystem>
#include <optional>

namespace vornel::batch {

// The form an output is written in: standard output's (--format) and each report file's.
// Csv ends its lines with CRLF; CsvExcel also starts with a UTF-8 byte-order mark, so
// spreadsheets read the ids as UTF-8.
enum class Format { Text, Csv, CsvExcel, Json, Html };

// The form a report file's name asks for: Html for .html or .htm, Json for .json, Csv
// for .csv (any case); none for another name.
std::optional<Format> reportFormOf(const std::filesystem::path& file);

} // namespace vornel::batch
