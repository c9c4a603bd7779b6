#pragma once

#include "db/SqlConnection.h"
#include "recount/journal/Journal.h"

#include <string>

namespace vornel::recount {

// The header of a journal about to be written on `connection`'s database: `mode`, the
// product (UTF-8, empty for every product), the definition's Database, what the server
// says of the database itself, and this program's version. Opens the connection.
JournalHeader runJournalHeader(db::SqlConnection& connection, std::string mode, std::string product);

} // namespace vornel::recount
