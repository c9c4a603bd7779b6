#pragma once

#include <filesystem>
#include <vector>

namespace vornel::recount {

// A journal's file name is kFilePrefix, the run id and kFileSuffix; its first line is
// kJournalFirstLine.
inline constexpr const char* kFilePrefix = "vornel-";
inline constexpr const char* kFileSuffix = ".csv";
inline constexpr const char* kJournalFirstLine = "# Vornel change journal";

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

// The journal files of a folder, newest first: regular files (not symbolic links) with a
// journal's name and first line.
std::vector<std::filesystem::path> journalFiles(const std::filesystem::path& folder);

// Removes the folder's journals last written more than `days` days ago, only those that
// are this user's own.
void pruneJournals(const std::filesystem::path& folder, int days);

} // namespace vornel::recount
