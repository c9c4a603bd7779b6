#pragma once

#include "batch/Options.h"

#include <functional>
#include <ostream>

namespace vornel::batch {

// Runs `command` and returns its exit status; an error it throws, or a stop signal that
// unwound it, becomes its message on `err` and the status it stands for (1, 2, 128 + signal).
int reportingFailures(const Options& options, std::ostream& out, std::ostream& err, const std::function<int()>& command);

} // namespace vornel::batch
