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

} // namespace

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

bool wantsHtml(Format form, const std::vector<std::filesystem::path>& files) {
    return form == Format::Html || std::any_of(files.begin(), files.end(), [](const auto& file) {
               return reportFormOf(file) == Format::Html;
           });
}

void writeReports(const std::vector<std::filesystem::path>& files,
                  const std::function<void(std::ostream&, Format)>& write) {
    for (const auto& file : files)
        writeReportFile(file, [&](std::ostream& out) { write(out, *reportFormOf(file)); });
}

} // namespace vornel::batch
