#include "recount/sql/SplitReturnProbe.h"

#include "recount/sql/Statements.h"

namespace vornel::recount {

bool returnsAreSplit(const HasRows& hasRows) { return hasRows(sql::kSplitReturnProbe); }

} // namespace vornel::recount
