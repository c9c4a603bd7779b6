#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vornel::test {

struct ProcessResult {
    int exitStatus = -1; // -1 when it did not end by itself in time (it is then killed)
    std::string output;  // standard output and error together
};

// Runs a program with extra environment variables and waits for it to end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::seconds timeout);

} // namespace vornel::test
