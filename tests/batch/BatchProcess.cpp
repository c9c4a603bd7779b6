#include "tests/batch/BatchProcess.h"

#include "tests/support/ChildProcess.h"

namespace vornel::test {

BatchResult runBatch(const std::vector<std::string>& arguments,
                     const std::optional<std::string>& connectionsVariable) {
    ProcessResult run = runProcess(VORNEL_BATCH, arguments,
                                   {{"VORNEL_CONNECTIONS", connectionsVariable}},
                                   std::chrono::seconds(300));
    return {run.exitStatus, std::move(run.output), std::move(run.errors)};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(line);
        start = end + 1;
    }
    return result;
}

} // namespace vornel::test
