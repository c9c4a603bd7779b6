#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornel::test {

struct ProcessResult {
    int exitStatus = -1; // -1 when it did not end by itself in time (it is then killed)
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs a program and waits for it to end. Each environment entry is set, or removed
// when it holds no value.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         std::chrono::seconds timeout);

} // namespace vornel::test
