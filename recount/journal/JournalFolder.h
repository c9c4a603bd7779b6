#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::recount {

// A journal's file name is kFilePrefix, the run id and kFileSuffix; its first line is
// kJournalFirstLine. The run id is [STORE-]YYYYMMDD-HHMMSSmmm-PID[-N]: the store of the
// run when it has one (journals of earlier versions have none), its start time, the
// process and, when a name was taken, a number.
inline constexpr const char* kFilePrefix = "vornel-";
inline constexpr const char* kFileSuffix = ".csv";
inline constexpr const char* kJournalFirstLine = "# Vornel change journal";

// What a journal's file name says.
struct JournalName {
    std::string store;   // empty when the name carries none
    std::string started; // YYYYMMDD-HHMMSSmmm-PID[-N]: names sort by it, oldest first
};

// The parts of a journal's file name; none for a name of another form.
std::optional<JournalName> journalName(const std::filesystem::path& file);

// The run id of a journal started at `stamp` (YYYYMMDD-HHMMSSmmm-PID[-N]) for `store`
// (empty: none).
std::string journalRunId(const std::string& store, const std::string& stamp);

// Whether journal file `a` was started after `b`, by their names, whatever their stores
// and folders: the order --journals lists them in.
bool startedLater(const std::filesystem::path& a, const std::filesystem::path& b);

// Creates the folder and every missing folder above it, owner-only (0700).
void makeOwnerOnlyFolder(const std::filesystem::path& folder);

// The journal folder, created when missing, as a path without symbolic links, once it is
// safe to keep journals in and remove them from: the folder is this user's and nobody
// else may write to it; every folder above it is this user's or root's and writable by
// nobody else, unless it is root's with the sticky bit (as /tmp); every symbolic link on
// the way is this user's or root's. Throws RecountError naming the folder, what is wrong
// and how to put it right; also when `folder` is empty (none known). Use the path returned, so that a link changed later is not
// followed.
std::filesystem::path trustedJournalFolder(const std::filesystem::path& folder);

bool isJournalName(const std::filesystem::path& file);

// The journal files of a folder, newest first (startedLater): regular files (not symbolic
// links) with a journal's name, of either form, and first line.
std::vector<std::filesystem::path> journalFiles(const std::filesystem::path& folder);

// Removes the folder's journals last written more than `days` days ago, only those that
// are this user's own.
void pruneJournals(const std::filesystem::path& folder, int days);

} // namespace vornel::recount
