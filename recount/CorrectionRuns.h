#pragma once

#include "recount/RecountContext.h"

namespace vornel::recount {

// The start-up probe: 1 when some sales-return line books a quantity into a split
// warehouse, else 0. This is the first use of the database.
int probeSplitReturnFlag(db::SqlQuery& query);

// The lent correction run: lent pass per warehouse, then the lent roll-up (the hidden
// button's click).
void runLentCorrection(RecountContext& context);

// The on-hand correction run, the program's main command: scrap clean-up, the lent
// correction, on-hand pass per warehouse, then the on-hand roll-up.
void runOnHandCorrection(RecountContext& context);

} // namespace vornel::recount
