/*
 * Starts a program with fork and execv, its output sent to files, and follows it by polling
 * waitpid. running() is where an ended child is normally collected and its status kept; wait() and
 * the destructor build on it.
 */
#include "tests/e2e/RunningProgram.h"

#include "tests/support/TestDatabase.h"

#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vornel::test {

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& environment,
                               const std::filesystem::path& folder)
    : outFile_(folder / "program.out"), errFile_(folder / "program.err") {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int out = open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and buffered output the child copied from the parent.
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        // Set in the child only, on top of the inherited environment.
        for (const auto& [k, v] : environment) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; the parent sees exit status 127.
        _exit(127);
    }
}

RunningProgram::~RunningProgram() {
    if (running()) {
        kill(pid_, SIGKILL);
        // Collects the killed child, so no zombie is left.
        waitpid(pid_, nullptr, 0);
    }
}

void RunningProgram::signal(int signal) { kill(pid_, signal); }

bool RunningProgram::running() {
    // A child can be collected only once, so later calls answer from the stored result.
    if (ended_) return false;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int RunningProgram::wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ended_ ? status_ : -1;
}

std::string RunningProgram::output() const { return readFile(outFile_); }

std::string RunningProgram::errors() const { return readFile(errFile_); }

} // namespace vornel::test
