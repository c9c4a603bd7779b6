/*
 * Fetches the client library's version text through a zeroed local buffer.
 */
#include "db/ClientVersion.h"

#include <ibase.h>

namespace vornel::db {

std::string clientLibraryVersion() {
    char text[256] = {};
    isc_get_client_version(text);
    return text;
}

} // namespace vornel::db
