#pragma once

#include "db/SqlConnection.h"

namespace vornel::db {

// The program's one connection; every statement goes through it.
struct Database {
    explicit Database(std::filesystem::path definitionFile = defaultDefinitionFile())
        : connection_(std::move(definitionFile)) {}

    SqlConnection& connection() { return connection_; }

private:
    SqlConnection connection_;
};

} // namespace vornel::db
