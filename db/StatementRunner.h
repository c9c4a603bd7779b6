#pragma once

#include "db/FirebirdHandles.h"
#include "db/ResultSet.h"
#include "db/Value.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace vornel::db {

inline constexpr size_t kAllRows = std::numeric_limits<size_t>::max();

struct RunOptions {
    unsigned short dialect = 3;
    bool trimChar = false;   // strip trailing blanks of fixed-length text
    size_t maxRows = kAllRows; // rows fetched from a query's result
};

// A statement prepared once on an attachment and run any number of times, in `tr` or in
// other transactions of the attachment; each run as runStatement describes. Holding one
// keeps the objects it names in use, so keep it no longer than the work that repeats it.
class PreparedStatement {
public:
    PreparedStatement(Attachment& db, Transaction& tr, std::string sql, const RunOptions& options);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    ResultSet run(Transaction& tr, const Params& params, const RunOptions& options);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Prepares and executes one statement inside `tr`, binding every parameter as text (the
// server converts it to the parameter's type). A query's rows, up to maxRows, come back
// read as text; other statements return an empty result.
ResultSet runStatement(Attachment& db, Transaction& tr, std::string_view sql,
                       const Params& params, const RunOptions& options);

} // namespace vornel::db
