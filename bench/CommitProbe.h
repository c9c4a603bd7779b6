#pragma once

#include "db/SqlConnection.h"

#include <chrono>

namespace vornel::bench {

struct CommitLatency {
    std::chrono::microseconds median{0};
    std::chrono::microseconds p90{0};
};

// The cost of one single-row update in its own committed transaction, as the server and
// its disk give it right now: the unit that the balance writes pay. The update rewrites
// a warehouse name with itself, so the contents stay as they were.
CommitLatency probeCommitLatency(db::SqlConnection& connection, int samples = 40);

} // namespace vornel::bench
