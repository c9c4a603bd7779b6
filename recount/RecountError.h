#pragma once

#include <stdexcept>

namespace vornel::recount {

// A failure the engine itself detects (the server's own failures come as db::DbError).
class RecountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vornel::recount
