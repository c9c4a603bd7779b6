#pragma once

#include "db/SqlConnection.h"

#include <string>

namespace vornel::db {

// What the server says of the database it has open, as a text that tells this database from
// another one whatever name reaches them: its creation time (to the second; a restored
// backup is a new database), page size and the server's own name of its file (the same
// through any alias; a copy elsewhere is another database), e.g.
// "created 2025-03-01 14:05:09, page size 8192, file /data/stock.fdb".
std::string identifyDatabase(SqlConnection& connection);

} // namespace vornel::db
