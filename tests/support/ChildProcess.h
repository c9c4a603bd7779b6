#pragma once

#include "support/ChildProcess.h"

#include <chrono>

namespace vornel::test {

using support::ProcessResult;

// Runs a program, standard output and error captured, and waits for it to end, at most
// `timeout`: a test never hangs on a program that does not end. Each environment entry
// is set, or removed when it holds no value.
inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::map<std::string, std::optional<std::string>>& environment,
                                std::chrono::seconds timeout) {
    return support::runProcess(program, args, {environment, timeout, false});
}

} // namespace vornel::test
