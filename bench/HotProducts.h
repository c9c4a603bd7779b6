#pragma once

#include "db/SqlConnection.h"

#include <string>
#include <vector>

namespace vornel::bench {

// The `count` products the tills sell most (as the sales lines name them), among those
// that keep stock and have exactly one balance row, with an on-hand and a lent quantity,
// in every recounted warehouse; products that also lend come first, so that postings
// and drift reach the lent quantities too. Fewer than `count` such products is an error.
std::vector<std::string> hotProducts(db::SqlConnection& connection, int count);

} // namespace vornel::bench
