#pragma once

#include "recount/check/DriftCheck.h"

#include <istream>
#include <ostream>

namespace vornel::batch {

// Shows on `terminal` what a correction would change (its counts and the first values)
// and asks on `answers` whether to go ahead. Only "y" or "yes" goes ahead; anything else,
// or no answer at all, changes nothing.
bool correctionConfirmed(const recount::DriftReport& wouldChange, std::istream& answers, std::ostream& terminal);

} // namespace vornel::batch
