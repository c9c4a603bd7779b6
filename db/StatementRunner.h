#pragma once

#include "db/FirebirdHandles.h"
#include "db/ResultSet.h"
#include "db/Value.h"

#include <cstddef>
#include <limits>
#include <string_view>

namespace vornel::db {

inline constexpr size_t kAllRows = std::numeric_limits<size_t>::max();

struct RunOptions {
    unsigned short dialect = 3;
    bool trimChar = false;   // strip trailing blanks of fixed-length text
    size_t maxRows = kAllRows; // rows fetched from a query's result
};

// Prepares and executes one statement inside `tr`, binding every parameter as text (the
// server converts it to the parameter's type). A query's rows, up to maxRows, come back
// read as text; other statements return an empty result.
ResultSet runStatement(Attachment& db, Transaction& tr, std::string_view sql,
                       const Params& params, const RunOptions& options);

} // namespace vornel::db
