#pragma once

#include "recount/journal/Journal.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vornel::bench {

struct JournalRows {
    std::vector<recount::JournalEntry> rows; // ids as Big5 bytes; no time
    std::size_t torn = 0; // rows cut short (a run that died while writing one)
};

// Reads a journal as a reader outside the programs would: "#" lines are skipped wherever
// they stand, the first other line names the columns, and each row's fields are taken by
// those names (table, product, warehouse, column, before, written; product_bytes and
// warehouse_bytes, when present and filled, give an id's bytes in hex). Columns it does
// not know are left alone.
JournalRows readJournalRows(const std::filesystem::path& file);

} // namespace vornel::bench
