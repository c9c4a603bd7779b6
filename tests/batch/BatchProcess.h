#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::test {

struct BatchResult {
    int status = -1;
    std::string out, err;
};

// Runs the built vornel-batch with `arguments`, standard output and error captured.
// VORNEL_CONNECTIONS is set to `connectionsVariable`, or removed when none is given.
BatchResult runBatch(const std::vector<std::string>& arguments,
                     const std::optional<std::string>& connectionsVariable = std::nullopt);

// Text split at line ends (CR LF or LF), without a trailing empty line.
std::vector<std::string> lines(const std::string& text);

} // namespace vornel::test
