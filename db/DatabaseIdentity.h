#pragma once

#include "db/SqlConnection.h"

#include <string>

namespace vornel::db {

// What the server says of the database it has open: a text that tells this database from
// another one even where both are reached by the same name (its creation time and page
// size; a backup restored is a new database), and the server's own name of its file.
struct DatabaseIdentity {
    std::string identity; // "created 2025-03-01 14:05:09.1230, page size 8192"
    std::string file;
};

DatabaseIdentity identifyDatabase(SqlConnection& connection);

} // namespace vornel::db
