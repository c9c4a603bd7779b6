#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornel::support {

struct ProcessResult {
    int exitStatus = -1; // -1 when it did not end by itself: a signal, or its time limit
    std::string output;  // standard output
    std::string errors;  // standard error, unless passed through
};

struct ProcessOptions {
    // Each entry is set in the child's environment, or removed when it holds no value.
    std::map<std::string, std::optional<std::string>> environment;
    // The child is killed (SIGKILL) when it runs longer; none: it may take as long as it
    // takes. Milliseconds, so that a fault can be placed within a run.
    std::optional<std::chrono::milliseconds> timeLimit;
    // Standard error goes to ours, as the child writes it, instead of into `errors`.
    bool passErrorsThrough = false;
};

// Runs a program (searched on PATH when its name has no "/") and waits for it to end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Runs a program and raises its output as the error when it does not end with status 0.
std::string runChecked(const std::string& program, const std::vector<std::string>& args,
                       const ProcessOptions& options = {});

} // namespace vornel::support
