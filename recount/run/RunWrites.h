#pragma once

#include "recount/journal/JournaledWrite.h"
#include "recount/run/RecountContext.h"

namespace vornel::recount {

// A write of a run, into the run's journal (none outside a run that journals).
inline void journaledWrite(RecountContext& context, const BalanceUpdate& update, const UpdateValues& values) {
    journaledWrite(context.db, context.journal, update, values);
}
inline void journaledRowWrite(RecountContext& context, const BalanceUpdate& update,
                              const UpdateValues& values) {
    journaledRowWrite(context.db, context.journal, update, values);
}

} // namespace vornel::recount
