#pragma once

#include "bench/FaultTrial.h"

#include <ostream>
#include <vector>

namespace vornel::bench {

// One line for a trial, as it ends.
void printTrial(std::ostream& out, const TrialOutcome& trial);

// The figures of one fault kind over its trials (the run without a fault included), and
// the differences left after the undo of the first trial that failed.
void printFaultSummary(std::ostream& out, FaultKind kind, const std::vector<TrialOutcome>& trials);

} // namespace vornel::bench
