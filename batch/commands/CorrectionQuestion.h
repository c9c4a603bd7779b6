#pragma once

#include "recount/check/DriftCheck.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vornel::batch {

// Shows on `terminal` what a correction would change (its counts and the first values)
// and asks on `answers` whether to go ahead. Only "y" or "yes" goes ahead; anything else,
// or no answer at all, changes nothing.
bool correctionConfirmed(const recount::DriftReport& wouldChange, std::istream& answers, std::ostream& terminal);

// The same for the correction of every store of a chain, named: counting each store's
// changes first would be a whole fleet check, which "fleet --check" is for.
bool fleetCorrectionConfirmed(const std::vector<std::string>& stores, std::istream& answers, std::ostream& terminal);

} // namespace vornel::batch
