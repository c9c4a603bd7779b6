/*
 * Starts a program with fork and execvp, collects what it prints through pipes and waits for it.
 * Standard output and error are read in one poll loop, so that the child cannot block on one full
 * pipe while the parent waits on the other. runChecked builds on runProcess and turns any status
 * but 0 into an exception.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace vornel::support {
namespace {

[[noreturn]] void becomeChild(const std::string& program, const std::vector<std::string>& args,
                              const ProcessOptions& options, int outPipe[2], int errPipe[2]) {
    dup2(outPipe[1], 1);
    if (!options.passErrorsThrough) dup2(errPipe[1], 2);
    // The program writes to descriptors 1 and 2; the pipes' original ends would otherwise be
    // inherited across execvp.
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        if (fd >= 0) close(fd);
    for (const auto& [k, v] : options.environment) {
        if (v) setenv(k.c_str(), v->c_str(), 1);
        else unsetenv(k.c_str());
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, and the caller sees status 127.
    _exit(127);
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0 || (!options.passErrorsThrough && pipe(errPipe) != 0))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) becomeChild(program, args, options, outPipe, errPipe);
    // While the parent holds a write end itself, read cannot report end of file and the loop below
    // would not finish.
    close(outPipe[1]);
    if (errPipe[1] >= 0) close(errPipe[1]);

    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = errPipe[0] >= 0 ? 2 : 1;
    bool timedOut = false;
    auto deadline = std::chrono::steady_clock::now() +
                    options.timeLimit.value_or(std::chrono::milliseconds::zero());
    char buffer[4096];
    while (open > 0) {
        int wait = -1;
        if (options.timeLimit) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so with 0.6 ms left the count is 0 and the time is already
            // up.
            if (left.count() <= 0) {
                timedOut = true;
                kill(pid, SIGKILL);
                break;
            }
            wait = static_cast<int>(left.count());
        }
        int ready = poll(fds, 2, wait); // a negative descriptor is skipped
        if (ready <= 0) continue;       // interrupted, or the time is up
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well: data may still be in the pipe, and it is the read
            // returning 0 that ends the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal or by the time limit keeps the initial -1.
    if (!timedOut && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::string runChecked(const std::string& program, const std::vector<std::string>& args,
                       const ProcessOptions& options) {
    ProcessResult r = runProcess(program, args, options);
    if (r.exitStatus != 0)
        throw std::runtime_error(program + " failed (status " + std::to_string(r.exitStatus) +
                                 "): " + r.output + r.errors);
    return r.output;
}

} // namespace vornel::support
