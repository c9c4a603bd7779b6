#include "tests/batch/BatchProcess.h"

#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vornel::test {
namespace {

std::filesystem::path captureFile(const char* name) {
    return std::filesystem::path(::testing::TempDir()) /
           (std::string("vornel-batch-") + std::to_string(getpid()) + "-" + name);
}

} // namespace

BatchResult runBatch(const std::vector<std::string>& arguments,
                     const std::optional<std::string>& connectionsVariable) {
    const std::filesystem::path outFile = captureFile("out"), errFile = captureFile("err");
    std::vector<char*> argv{const_cast<char*>(VORNEL_BATCH)};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        if (connectionsVariable) setenv("VORNEL_CONNECTIONS", connectionsVariable->c_str(), 1);
        else unsetenv("VORNEL_CONNECTIONS");
        execv(VORNEL_BATCH, argv.data());
        _exit(127);
    }
    BatchResult result;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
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
