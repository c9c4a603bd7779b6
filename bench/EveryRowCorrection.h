#pragma once

#include "recount/run/RecountContext.h"

namespace vornel::bench {

// The correction the old way, the benchmark's baseline: each view dropped and made
// again, every total row written with a statement and a commit of its own, the product
// totals zeroed and then added up warehouse by warehouse. It shows the same stages, log
// lines and notices as recount::CorrectionRun::onHand on `context` (a prepared run's),
// keeps no journal, and leaves the same balances and totals.
void correctEveryRow(recount::RecountContext& context);

} // namespace vornel::bench
