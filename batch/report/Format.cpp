/*
 * Maps a file name's last extension, lowercased, to a report format: night.csv.JSON gives Json.
 */
#include "batch/report/Format.h"

#include <algorithm>
#include <string>

namespace vornel::batch {

std::optional<Format> reportFormOf(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".html" || extension == ".htm") return Format::Html;
    if (extension == ".json") return Format::Json;
    if (extension == ".csv") return Format::Csv;
    return std::nullopt;
}

} // namespace vornel::batch
