#pragma once

#include "db/Failure.h"

namespace vornel::recount {

// A failure the engine itself detects (the server's own failures come as db::DbError).
class RecountError : public db::Failure {
public:
    using db::Failure::Failure;
};

} // namespace vornel::recount
