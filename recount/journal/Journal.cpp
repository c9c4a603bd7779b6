/*
 * Finds the journal settings in the environment and writes a run's journal. The constructor checks
 * the folder, prunes old journals, creates a file under a new name and syncs its header before any
 * row is taken. For each group the caller then runs writeAhead, commits its transaction and calls
 * committed; complete comes once at the end. Appends go through one method that tracks the length
 * of the last whole write, so a failed one can be cut off.
 */
#include "recount/journal/Journal.h"

#include "recount/journal/JournalFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::recount {
namespace fs = std::filesystem;
namespace {

// The constructor reserves this many blanks and complete overwrites them in place, so both must
// use the same width or the header after them would be damaged.
constexpr size_t kTimeWidth = 28; // 2025-03-01T14:05:09.123+0100

// Header texts stay on their line.
std::string oneLine(std::string text) {
    // A line break in a store or mode would otherwise start a header line of its own.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The folder's entry of a new file survives a crash only once the folder is synced.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder is best effort: a failure here is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

fs::path defaultJournalFolder() {
    // A relative XDG_DATA_HOME is passed over as if it were unset, and HOME is tried next.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return fs::path(data) / "vornel" / "journal";
    // A relative folder would land wherever the program was started (/ under a unit).
    const char* home = std::getenv("HOME");
    // The empty path is not an error yet; trustedJournalFolder throws on it when a writer is made.
    if (!home || *home != '/') return {};
    return fs::path(home) / ".local" / "share" / "vornel" / "journal";
}

std::optional<fs::path> journalFolderFromEnvironment() {
    const char* folder = std::getenv("VORNEL_JOURNAL_DIR");
    if (!folder || !*folder) return std::nullopt;
    return fs::path(folder);
}

JournalSettings journalSettingsFromEnvironment(std::string frontEnd) {
    JournalSettings settings{journalFolderFromEnvironment().value_or(defaultJournalFolder()), std::move(frontEnd), 90};
    if (const char* days = std::getenv("VORNEL_JOURNAL_DAYS"); days && *days) {
        char* end = nullptr;
        long value = std::strtol(days, &end, 10);
        // The whole text must be a number from 1 to 99999: 30 is taken, while 30d, 0 and 100000
        // leave the 90 days. strtol clamps an overflowing number to a limit of long, which the
        // range refuses before the cast to int.
        if (*end == '\0' && value > 0 && value < 100000) settings.retentionDays = static_cast<int>(value);
    }
    return settings;
}

std::string journalTimeNow() {
    return journal_format::timeText(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%S", true);
}

// The front end, store and run id of the header are overwritten here; the start time is kept if
// the caller gave one. A throw while the file is being set up leaves no journal of this run
// behind.
JournalWriter::JournalWriter(const JournalSettings& settings, JournalHeader header) {
    const fs::path folder = trustedJournalFolder(settings.folder);
    pruneJournals(folder, settings.retentionDays);

    auto now = std::chrono::system_clock::now();
    std::string stamp = journal_format::timeText(now, "%Y%m%d-%H%M%S", false);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char frac[8];
    // Milliseconds are padded to three digits because journalName wants exactly nine for the time:
    // 14:05:09.007 becomes 140509007.
    std::snprintf(frac, sizeof frac, "%03d", static_cast<int>(ms));
    stamp += frac;
    stamp += "-" + std::to_string(::getpid());
    // O_EXCL makes the name check and the creation one step. If the name is taken, the next try
    // adds -2, then -3; any other error ends the loop through fail.
    for (int n = 1; fd_ < 0; ++n) {
        std::string id = journalRunId(settings.store, n == 1 ? stamp : stamp + "-" + std::to_string(n));
        file_ = folder / (kFilePrefix + id + kFileSuffix);
        // The store goes into the name: it must stay one name in this folder, and read back.
        const auto named = journalName(file_);
        // A store such as a/b would put the file in a subfolder, so its parent differs from the
        // folder. This runs before the open, so a refused store creates nothing.
        if (file_.parent_path() != folder || !named || named->store != settings.store)
            throw JournalError("the store \"" + oneLine(settings.store) + "\" cannot name a journal; nothing was changed");
        fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) fail("cannot create");
        if (fd_ >= 0) header.runId = id;
    }
    header.frontEnd = settings.frontEnd;
    header.store = settings.store;
    if (header.started.empty())
        header.started = journal_format::timeText(now, "%Y-%m-%dT%H:%M:%S", true);

    std::string text = std::string(kJournalFirstLine) + "\n";
    text += "# run: " + header.runId + "\n";
    text += "# started: " + header.started + "\n";
    text += "# ended: ";
    // The text is written from the start of the file, so its length so far is the file offset
    // complete writes to. The blank after "no" below makes it as long as "yes".
    endedAt_ = static_cast<long>(text.size());
    text += std::string(kTimeWidth, ' ') + "\n# completed: no \n";
    text += "# front end: " + oneLine(header.frontEnd) + "\n";
    text += "# mode: " + oneLine(header.mode) + "\n";
    text += "# product: " + oneLine(header.product) + "\n";
    text += "# store: " + oneLine(header.store) + "\n";
    text += "# database: " + oneLine(header.database) + "\n";
    text += "# database identity: " + oneLine(header.databaseIdentity) + "\n";
    if (!header.server.empty()) text += "# server: " + oneLine(header.server) + "\n";
    text += "# version: " + oneLine(header.version) + "\n";
    text += std::string(journal_format::kColumns) + "\n";
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
    try {
        append(text);
        if (::fsync(fd_) != 0) fail("cannot write");
    } catch (...) {
        // Nothing was changed yet: a journal without its header would only be listed as
        // unreadable. It goes.
        ::close(fd_);
        fd_ = -1;
        ::unlink(file_.c_str());
        throw;
    }
    syncFolder(folder);
}

// Closing does not complete the journal: a run that never reached complete keeps "completed: no".
JournalWriter::~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::fail(const std::string& what) {
    // errno is saved first because ftruncate may change it. If 500 bytes were written whole and
    // the next text stopped after 20, the file is cut back to 500.
    const int error = errno;
    broken_ = true;
    // A half-written row would make the journal unreadable: cut it off again.
    if (fd_ >= 0 && ::ftruncate(fd_, written_) != 0) {
    }
    throw JournalError(what + " the journal " + file_.string() + ": " + std::strerror(error));
}

// Carries on after a short write and retries an interrupted one. The known length grows only once
// the whole text is out, so fail never keeps part of it. Nothing is synced here; callers do that
// where they need it.
void JournalWriter::append(const std::string& text) {
    if (broken_) throw JournalError("the journal " + file_.string() + " failed before: nothing more is written");
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write");
        done += static_cast<size_t>(n);
    }
    written_ += static_cast<off_t>(text.size());
}

// Group numbers start at 1; 0 means there was nothing to write, and committed ignores it. The
// group goes out as one text, so a failed write cuts off all its rows, not just the last.
std::uint64_t JournalWriter::writeAhead(const std::vector<JournalEntry>& rows) {
    if (rows.empty()) return 0;
    const std::uint64_t group = ++groups_;
    std::string text;
    for (const JournalEntry& entry : rows) text += journal_format::rowLine(entry, group);
    append(text);
    if (::fdatasync(fd_) != 0) fail("cannot write");
    rows_ += rows.size();
    return group;
}

void JournalWriter::committed(std::uint64_t group) {
    if (group == 0) return;
    // The mark is not synced on its own. If a crash loses it, the group merely reads as unmarked;
    // the next group's sync or complete also forces it to disk.
    append(std::string(journal_format::kCommitMark) + std::to_string(group) + " " + journalTimeNow() + "\n");
}

void JournalWriter::complete() {
    if (broken_) throw JournalError("the journal " + file_.string() + " failed before: it cannot be completed");
    std::string ended = journalTimeNow();
    // The 28 characters of time and the 17 of the completed line replace exactly the 45 bytes
    // reserved in the header. One pwrite covers both and leaves the append position alone.
    ended.resize(kTimeWidth, ' ');
    ended += "\n# completed: yes";
    if (::pwrite(fd_, ended.data(), ended.size(), endedAt_) != static_cast<ssize_t>(ended.size()) ||
        ::fsync(fd_) != 0)
        fail("cannot complete");
}

} // namespace vornel::recount
