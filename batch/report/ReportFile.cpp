#include "batch/report/ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::batch {
namespace {

std::runtime_error failure(const std::filesystem::path& file, const std::string& what) {
    return std::runtime_error("cannot write the report " + file.string() + ": " + what);
}

Format formatOf(ReportForm form) {
    switch (form) {
    case ReportForm::Html: return Format::Html;
    case ReportForm::Json: return Format::Json;
    case ReportForm::Csv: break;
    }
    return Format::Csv;
}

} // namespace

std::optional<ReportForm> reportFormOf(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".html" || extension == ".htm") return ReportForm::Html;
    if (extension == ".json") return ReportForm::Json;
    if (extension == ".csv") return ReportForm::Csv;
    return std::nullopt;
}

void writeReportFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
    // A name of our own beside the file, so the rename stays on one file system.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) throw failure(file, std::strerror(errno));
    ::close(descriptor);
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            write(out);
            out.flush();
            if (!out) throw failure(file, "writing failed");
        }
        // mkstemp made it owner-only; a report is read like any other file the user writes.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.c_str(), 0666 & ~mask);
        // On disk before it takes the name: a nightly report is never found empty.
        if (int synced = ::open(temporary.c_str(), O_RDONLY); synced >= 0) {
            ::fsync(synced);
            ::close(synced);
        }
        std::error_code error;
        std::filesystem::rename(temporary, file, error);
        if (error) throw failure(file, error.message());
    } catch (...) {
        std::filesystem::remove(temporary);
        throw;
    }
}

bool wantsHtml(const Options& options) {
    return options.format == Format::Html ||
           std::any_of(options.reports.begin(), options.reports.end(),
                       [](const auto& file) { return reportFormOf(file) == ReportForm::Html; });
}

void writeReports(const Options& options, const std::function<void(std::ostream&, Format)>& write) {
    for (const auto& file : options.reports)
        writeReportFile(file, [&](std::ostream& out) { write(out, formatOf(*reportFormOf(file))); });
}

} // namespace vornel::batch
