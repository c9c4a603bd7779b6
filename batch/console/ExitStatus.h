#pragma once

namespace vornel::batch {

// What the program ends with, for whoever started it (a shell, a unit, the fleet).
enum ExitStatus {
    kDone = 0,
    kFailed = 1,
    kBadUsage = 2,
    kDrift = 3,
    kTooManyChanges = 4,
    kDuplicateBalanceRows = 6, // a check found pairs a correction refuses
};

} // namespace vornel::batch
