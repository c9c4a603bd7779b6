#pragma once

#include "batch/Options.h"

namespace vornel::batch {

enum ExitStatus { kDone = 0, kFailed = 1, kBadUsage = 2, kDrift = 3 };

// The full correction, or the single-product one for options.product. Errors propagate.
int runCorrection(const Options& options);

// The drift report on standard output. Errors propagate.
int runCheck(const Options& options);

} // namespace vornel::batch
