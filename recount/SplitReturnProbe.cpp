#include "recount/SplitReturnProbe.h"

#include "recount/Statements.h"

namespace vornel::recount {

int splitReturnFlag(const HasRows& hasRows) { return hasRows(sql::kSplitReturnProbe) ? 1 : 0; }

} // namespace vornel::recount
