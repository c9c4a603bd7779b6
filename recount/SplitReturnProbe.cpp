/*
 * Tells by whether the probe statement returns a row if returns are split.
 */
#include "recount/SplitReturnProbe.h"

#include "recount/Statements.h"

namespace vornel::recount {

bool returnsAreSplit(const HasRows& hasRows) { return hasRows(sql::kSplitReturnProbe); }

} // namespace vornel::recount
