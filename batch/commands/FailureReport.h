#pragma once

#include "batch/console/ConsoleStreams.h"
#include "batch/options/Options.h"

#include <exception>
#include <functional>
#include <ostream>
#include <string>

namespace vornel::batch {

// The one text of a failure, whatever the command and wherever it is told (a single
// run's standard error, a fleet's summary, page and JSON): its message on one line, the
// server's lines joined, so that a store's row, a CSV line and a journal entry hold all
// of it. Terminal escaping is left to whoever prints it.
std::string failureText(const std::exception& failure);

// Runs `command` and returns its exit status; an error it throws, or a stop signal that
// unwound it, becomes its message on `err` and the status it stands for (1, 2, 128 + signal).
// `said`, when given, receives that message as written there, without the program's name.
int reportingFailures(const Options& options, std::ostream& out, std::ostream& err, const std::function<int()>& command,
                      std::string* said = nullptr);

// The status a command ends with once what it wrote to standard output (`out`, written
// through `output`) is known to be there: a write or flush that failed, now or earlier,
// is a failure (1) with its message on `err`, or a stop by SIGPIPE (141) when the reader
// has gone.
int outputChecked(int status, std::ostream& out, const CheckedOutput& output, std::ostream& err);

} // namespace vornel::batch
