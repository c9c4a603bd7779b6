#pragma once

#include <stdexcept>
#include <string>

namespace vornel::db {

// Every failure of the database layer: the server's, the client library's or our own
// message, as UTF-8 text for a person to read.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vornel::db
