#include "db/DatabaseIdentity.h"

namespace vornel::db {

std::string identifyDatabase(SqlConnection& connection) {
    // Every user may read the one row of MON$DATABASE. From 4.0 on the creation time has a
    // time zone; cast to a plain timestamp first it reads as before, in the server's zone,
    // so the text is the same on every version and across an upgrade in place.
    ResultSet row = connection.execute(
        "SELECT CAST(CAST(MON$CREATION_DATE AS TIMESTAMP) AS VARCHAR(24)), MON$PAGE_SIZE, MON$DATABASE_NAME "
        "FROM MON$DATABASE");
    if (row.rowCount() == 0) return {};
    return "created " + row.at(0, 0).value_or("?") + ", page size " + row.at(0, 1).value_or("?") +
           ", file " + row.at(0, 2).value_or("?");
}

} // namespace vornel::db
