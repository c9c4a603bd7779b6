#include "db/DatabaseIdentity.h"

namespace vornel::db {

DatabaseIdentity identifyDatabase(SqlConnection& connection) {
    // Every user may read the one row of MON$DATABASE.
    ResultSet row = connection.execute(
        "SELECT MON$CREATION_DATE, MON$PAGE_SIZE, MON$DATABASE_NAME FROM MON$DATABASE");
    DatabaseIdentity identity;
    if (row.rowCount() == 0) return identity;
    identity.identity = "created " + row.at(0, 0).value_or("?") + ", page size " + row.at(0, 1).value_or("?");
    identity.file = row.at(0, 2).value_or("");
    return identity;
}

} // namespace vornel::db
