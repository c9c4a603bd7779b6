/*
 * Gathers what identifies a run and the database it works on, from the caller and the connection,
 * into the header of its journal.
 */
#include "recount/journal/RunJournalHeader.h"

#include "db/DatabaseIdentity.h"

namespace vornel::recount {

JournalHeader runJournalHeader(db::SqlConnection& connection, std::string mode, std::string product) {
    // Comes first, since the identity below is read through this connection.
    connection.open();
    JournalHeader header;
    header.mode = std::move(mode);
    header.product = std::move(product);
    header.database = connection.params().get("Database").value_or("");
    header.databaseIdentity = db::identifyDatabase(connection);
    header.server = connection.serverVersion().described();
    header.version = VORNEL_VERSION;
    return header;
}

} // namespace vornel::recount
