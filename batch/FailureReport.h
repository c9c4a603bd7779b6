#pragma once

#include "batch/ConsoleStreams.h"
#include "batch/Options.h"

#include <functional>
#include <ostream>

namespace vornel::batch {

// Runs `command` and returns its exit status; an error it throws, or a stop signal that
// unwound it, becomes its message on `err` and the status it stands for (1, 2, 128 + signal).
int reportingFailures(const Options& options, std::ostream& out, std::ostream& err, const std::function<int()>& command);

// The status a command ends with once what it wrote to standard output (`out`, written
// through `output`) is known to be there: a write or flush that failed, now or earlier,
// is a failure (1) with its message on `err`, or a stop by SIGPIPE (141) when the reader
// has gone.
int outputChecked(int status, std::ostream& out, const CheckedOutput& output, std::ostream& err);

} // namespace vornel::batch
