/*
 * Classifies a failure by searching its engine codes, so an error built from a message alone fits
 * no class here.
 */
#include "db/DbError.h"

#include <ibase.h>

#include <algorithm>

namespace vornel::db {

bool DbError::hasCode(std::int64_t code) const {
    return std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
}

bool DbError::isConcurrencyConflict() const {
    // One match at any depth is enough, not just the outermost code.
    for (std::int64_t code : {isc_deadlock, isc_update_conflict, isc_lock_conflict, isc_lock_timeout})
        if (hasCode(code)) return true;
    return false;
}

} // namespace vornel::db

namespace vornel::db {

bool DbError::isMultipleRows() const { return hasCode(isc_sing_select_err); }

} // namespace vornel::db
