#pragma once

#include <string>

namespace vornel::db {

// The Firebird client library's own version text, as it reports it.
std::string clientLibraryVersion();

} // namespace vornel::db
