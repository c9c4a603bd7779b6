#pragma once

#include "db/Value.h"
#include "recount/journal/JournalError.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vornel::recount {

struct JournalEntry;

namespace journal_format {

inline constexpr const char* kColumns =
    "table,product,warehouse,column,before,written,time,product_bytes,warehouse_bytes,group";
// Journals written before groups were journaled ahead of their commit: every row committed.
inline constexpr const char* kColumnsWithoutGroups =
    "table,product,warehouse,column,before,written,time,product_bytes,warehouse_bytes";
// After a group's rows, once its transaction committed: "# committed: GROUP TIME".
inline constexpr const char* kCommitMark = "# committed: ";
// The column of a row a run deleted whole; its "before" holds the row.
inline constexpr const char* kWholeRow = "*";
inline constexpr const char* kQuoteNotClosed = "a quoted field is not closed";

std::string timeText(std::chrono::system_clock::time_point when, const char* format, bool millis);

// An id as UTF-8 for people, and its Big5 bytes in hex when the UTF-8 does not give them
// back (empty otherwise).
std::pair<std::string, std::string> idColumns(const std::string& big5);

// An id's Big5 bytes from its two columns: the hex bytes when given, else the UTF-8 text.
// Throws JournalError naming `what` when neither gives bytes.
std::string idFrom(const std::string& text, const std::string& bytes, const char* what);

// One journal row as a CSV line, ending with a line break.
std::string rowLine(const JournalEntry& entry, std::uint64_t group);

// The entry a row's fields give, checked: a known table and column, ids, numbers and byte
// columns as a run writes them. `quoted` says which fields were quoted: an empty id is
// written quoted, a product total's warehouse left out unquoted. Journals written before
// that wrote every empty field unquoted, which a balance row's ids still read as empty
// ids. Throws JournalError saying what is wrong.
JournalEntry entryFromFields(const std::vector<std::string>& fields, const std::vector<bool>& quoted);

// The tables and columns a run writes, and so the only ones an undo may write.
bool isJournaledColumn(const std::string& table, const std::string& column);

// A whole row (column names and the database's values) as one field, and back.
std::string wholeRowText(const std::vector<std::string>& names, const db::Params& values);
std::pair<std::vector<std::string>, db::Params> wholeRowFromText(const std::string& text);

} // namespace journal_format
} // namespace vornel::recount
