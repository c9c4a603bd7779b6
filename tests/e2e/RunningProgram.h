#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vornel::test {

// A program started in the background, to be signalled while it works. Its standard
// output and error go to files in `folder`. Killed on destruction if still running.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment,
                   const std::filesystem::path& folder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void signal(int signal);
    // Waits up to `limit` for the program to end: its exit status, or -1 when it has not
    // ended by itself (or ended by a signal).
    int wait(std::chrono::milliseconds limit);
    bool running();

    std::string output() const;
    std::string errors() const;

private:
    int pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::filesystem::path outFile_, errFile_;
};

} // namespace vornel::test
