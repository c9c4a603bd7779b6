/*
 * Runs a program with fork and exec, collects its standard output through a pipe and then fetches
 * its exit status. runChecked() builds on runProcess() and turns any status but 0 into an
 * exception that carries the output.
 */
#include "bench/Process.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace vornel::bench {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        for (const auto& [k, v] : environment) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        // Reached only when execvp() fails; the caller sees it as exit status 127.
        _exit(127);
    }
    // The parent has to close its writing end, or read() would never report the end of the output.
    close(fds[1]);
    ProcessResult result;
    char buffer[4096];
    for (;;) {
        // The output is read to its end before waitpid(), since a child that fills the pipe blocks
        // until someone reads and would never exit.
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal keeps the initial -1, which runChecked() also treats as a failure.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::string runChecked(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& environment) {
    ProcessResult r = runProcess(program, args, environment);
    if (r.exitStatus != 0)
        throw std::runtime_error(program + " failed (status " + std::to_string(r.exitStatus) +
                                 "): " + r.output);
    return r.output;
}

// The running image itself, even when a rebuild has replaced the file meanwhile.
std::string selfExecutable() { return "/proc/self/exe"; }

} // namespace vornel::bench
