/*
 * Loads the demo script into an already built TestDatabase, statement by statement through
 * execScript.
 */
#include "tests/support/DriftedStock.h"

#ifndef VORNEL_DRIFTED_STOCK
#error "VORNEL_DRIFTED_STOCK must name the demo's store"
#endif

namespace vornel::test {

void fillDriftedStock(TestDatabase& database) { database.execScript(readFile(VORNEL_DRIFTED_STOCK)); }

} // namespace vornel::test
