/*
 * Decides whether a folder may hold journals, and names, lists and prunes the files in it.
 * trustedJournalFolder creates the folder if needed, follows its links one at a time, then checks
 * owner and mode from the folder up to the root. File names are built by journalRunId and read
 * back by journalName, so the two must agree on the stamp's form. Listing also checks each file's
 * first line, and pruning removes only files that the listing returns.
 */
#include "recount/journal/JournalFolder.h"

#include "recount/journal/JournalError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::recount {
namespace fs = std::filesystem;
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// Used as a mask: either bit alone is enough to refuse a folder.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// Falls back to the number when the user has no entry or the entry does not fit the buffer, so a
// message can always name the owner.
std::string userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

// Expects at least one of the two bits to be set, as both callers have tested; mode 0775 gives
// "group".
std::string writers(mode_t mode) {
    if ((mode & kWritableByOthers) == kWritableByOthers) return "group and others";
    return mode & S_IWGRP ? "group" : "others";
}

[[noreturn]] void refuse(const fs::path& folder, const std::string& what, const std::string& fix) {
    throw JournalError("the journal folder " + folder.string() + " is not safe: " + what + "; " +
                       (fix.empty() ? "" : fix + ", or ") +
                       "choose another with VORNEL_JOURNAL_DIR or --journal-dir");
}

// lstat describes a link itself, not its target, which resolve needs in order to see links at all.
struct stat linkStatus(const fs::path& folder, const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw JournalError("cannot check the journal folder " + folder.string() + ": " +
                           path.string() + ": " + std::strerror(errno));
    return status;
}

// The folder's path with every link followed, each link checked on the way.
fs::path resolve(const fs::path& folder) {
    std::vector<std::string> ahead; // the names still to walk, the next one last
    // Names are added in reverse because the walk takes them from the back. With c still ahead, a
    // link to x/y leaves c, y, x, so x is walked first and c last.
    auto walkInto = [&](const fs::path& path) {
        std::vector<std::string> names;
        for (const fs::path& name : path.relative_path()) names.push_back(name.string());
        ahead.insert(ahead.end(), names.rbegin(), names.rend());
    };
    walkInto(fs::absolute(folder));
    fs::path reached = "/";
    int links = 0;
    while (!ahead.empty()) {
        std::string name = std::move(ahead.back());
        ahead.pop_back();
        if (name.empty() || name == ".") continue;
        // This steps up from the resolved folder, after links, as the kernel does. The parent of /
        // is / itself, so the walk cannot leave the root.
        if (name == "..") {
            reached = reached.parent_path();
            continue;
        }
        fs::path next = reached / name;
        struct stat status = linkStatus(folder, next);
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        // A link's owner can replace it and so redirect the journals, which is why only this
        // user's and root's links are followed.
        if (status.st_uid != ::geteuid() && status.st_uid != 0)
            refuse(folder, "the link " + next.string() + " on its way is owned by user " +
                               userName(status.st_uid), "");
        // The count also ends a circle of links: the 41st link throws.
        if (++links > kMostLinks)
            throw JournalError("cannot check the journal folder " + folder.string() +
                               ": too many links on its way");
        fs::path target = fs::read_symlink(next);
        // A relative target starts from the folder that holds the link, which is still what
        // reached names; only an absolute one starts over at the root.
        if (target.is_absolute()) reached = "/";
        walkInto(target);
    }
    return reached;
}

// Whether the file is a regular file whose first line is a journal's, looked at through
// one descriptor that does not follow a link.
bool startsAsJournal(const fs::path& file) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes it fail on a link.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    const std::string expected = std::string(kJournalFirstLine) + "\n";
    std::string first(expected.size(), '\0');
    // The tests run in order, so only a regular file is read. The line break is part of the
    // comparison: a longer first line does not match, and a shorter file fails on the byte count.
    bool journal = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                   ::read(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size()) &&
                   first == expected;
    ::close(fd);
    return journal;
}

// Both bounds are inclusive, and only the ASCII digits count, whatever the locale.
bool digits(const std::string& text, size_t least, size_t most) {
    return text.size() >= least && text.size() <= most &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Parents are made first; the recursion ends at an existing folder or, for a relative path, at the
// empty one. Folders that already exist keep their mode.
void makeOwnerOnlyFolder(const fs::path& folder) {
    if (folder.empty() || fs::is_directory(folder)) return;
    makeOwnerOnlyFolder(folder.parent_path());
    // EEXIST is accepted because another run may have made the folder in the meantime. If
    // something else has that name, trustedJournalFolder finds that it is not a folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw JournalError("cannot create the journal folder " + folder.string() + ": " +
                                 std::strerror(errno));
}

// Callers must use the returned path, not the one they passed in: the checks were made on the
// resolved path, which has no links left in it. JournalWriter also compares its file's parent with
// this path.
fs::path trustedJournalFolder(const fs::path& folder) {
    if (folder.empty())
        throw JournalError("no journal folder: neither XDG_DATA_HOME nor HOME names an absolute "
                           "folder, and no folder is named; set VORNEL_JOURNAL_DIR (vornel-batch "
                           "also takes --journal-dir). Nothing was changed.");
    makeOwnerOnlyFolder(folder);
    const fs::path resolved = resolve(folder);
    const uid_t me = ::geteuid();

    struct stat status = linkStatus(folder, resolved);
    if (!S_ISDIR(status.st_mode)) refuse(folder, "it is not a folder", "");
    if (status.st_uid != me)
        refuse(folder, "it is owned by user " + userName(status.st_uid) + ", not by " + userName(me), "");
    // Only writing matters here: 0755 passes, 0775 is refused.
    if (status.st_mode & kWritableByOthers)
        refuse(folder, "it is writable by " + writers(status.st_mode),
               "make it owner-only with chmod go-w " + resolved.string());

    // Whoever may write to a folder above could put another folder in this one's place.
    for (fs::path above = resolved.parent_path();; above = above.parent_path()) {
        struct stat aboveStatus = linkStatus(folder, above);
        if (aboveStatus.st_uid != me && aboveStatus.st_uid != 0)
            refuse(folder, above.string() + " above it is owned by user " + userName(aboveStatus.st_uid), "");
        // Root's shared folders with the sticky bit (as /tmp) let nobody move what is not theirs.
        bool sharedLikeTmp = aboveStatus.st_uid == 0 && (aboveStatus.st_mode & S_ISVTX);
        // A /tmp owned by root with mode 1777 passes; with mode 0777, or the same 1777 under this
        // user, it is refused.
        if ((aboveStatus.st_mode & kWritableByOthers) && !sharedLikeTmp)
            refuse(folder, above.string() + " above it is writable by " + writers(aboveStatus.st_mode),
                   "chmod go-w " + above.string());
        // The test stands at the end so that the root itself is checked before the loop stops.
        if (above == above.parent_path()) break;
    }
    return resolved;
}

// Splits a file name into store and stamp, or returns nothing if it does not have a journal's
// form. Only the name is looked at, not the file.
std::optional<JournalName> journalName(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string prefix = kFilePrefix, suffix = kFileSuffix;
    // The length test leaves at least one character for the id and keeps the prefix and suffix
    // from overlapping.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::vector<std::string> parts;
    const std::string id = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (size_t at = 0;;) {
        const size_t dash = id.find('-', at);
        // At the last part dash is npos, and substr stops at the end of the text. Empty parts are
        // kept, so a store a--b comes back with both its dashes.
        parts.push_back(id.substr(at, dash - at));
        if (dash == std::string::npos) break;
        at = dash + 1;
    }
    // The stamp is the date (8 digits) and time (9), then the process and perhaps a number:
    // only one place in the name fits, whatever dashes and digits the store holds.
    for (size_t at = 0; at + 3 <= parts.size(); ++at) {
        // For main-20250301-140509007-4242-2 there are five parts. Place 0 fails on main; at place
        // 1 the tail is 5 - 1 - 2 = 2, so the store is main and the rest is the stamp.
        const size_t tail = parts.size() - at - 2;
        if (!digits(parts[at], 8, 8) || !digits(parts[at + 1], 9, 9) || tail < 1 || tail > 2) continue;
        if (!std::all_of(parts.begin() + at + 2, parts.end(), [](const std::string& p) { return digits(p, 1, 18); }))
            continue;
        JournalName parsed;
        for (size_t i = 0; i < at; ++i) parsed.store += (i ? "-" : "") + parts[i];
        // A leading dash with no store before it is refused, since journalRunId writes no dash for
        // an empty store.
        if (at > 0 && parsed.store.empty()) return std::nullopt;
        for (size_t i = at; i < parts.size(); ++i) parsed.started += (i > at ? "-" : "") + parts[i];
        return parsed;
    }
    return std::nullopt;
}

std::string journalRunId(const std::string& store, const std::string& stamp) {
    return store.empty() ? stamp : store + "-" + stamp;
}

// Sorts newest first. Date and time have a fixed width, so comparing them as text compares them in
// time. Names that do not parse have an empty stamp and go last, and the file name settles ties so
// that the order is definite.
bool startedLater(const fs::path& a, const fs::path& b) {
    const auto ofA = journalName(a), ofB = journalName(b);
    const std::string startedA = ofA ? ofA->started : "", startedB = ofB ? ofB->started : "";
    if (startedA != startedB) return startedA > startedB;
    return a.filename() > b.filename();
}

bool isJournalName(const fs::path& file) { return journalName(file).has_value(); }

// A folder that cannot be opened gives an empty list, not an error.
std::vector<fs::path> journalFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Only regular files are opened: a FIFO or a device by a journal's name would block
        // or never end.
        std::error_code kind;
        if (entry.symlink_status(kind).type() != fs::file_type::regular) continue;
        // The name is tested first, so files with other names are not opened.
        if (isJournalName(entry.path()) && startsAsJournal(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), startedLater);
    return files;
}

void pruneJournals(const fs::path& folder, int days) {
    // The cast comes first so that the product is not computed in int: 99999 days are over 8.6
    // billion seconds. 90 days are 7,776,000.
    const std::time_t cutOff = std::time(nullptr) - static_cast<std::time_t>(days) * 24 * 60 * 60;
    for (const fs::path& file : journalFiles(folder)) {
        // Another user's file, even in this folder, is theirs to remove.
        struct stat status {};
        // Age goes by the last modification, not by the stamp in the name. A file that cannot be
        // removed is passed over, and the next run's pruning meets it again.
        if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && status.st_mtime < cutOff)
            ::unlink(file.c_str());
    }
}

} // namespace vornel::recount
