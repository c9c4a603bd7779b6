#pragma once

#include <map>
#include <string>
#include <vector>

namespace vornel::bench {

struct ProcessResult {
    int exitStatus = -1; // -1 when it ended by a signal
    std::string output;  // standard output; standard error passes through
};

// Runs a program (searched on PATH) with extra environment variables and waits for it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment = {});

// Runs a program and raises its output as the error when it does not end with status 0.
std::string runChecked(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& environment = {});

// This program's own executable, to start its commands as separate processes.
std::string selfExecutable();

} // namespace vornel::bench
