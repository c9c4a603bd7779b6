#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>

namespace vornel::db {

// SIGTERM, SIGINT and SIGHUP stop the program, and so does SIGPIPE once a front end
// finds its output closed (outputClosed()). Construct one at the top of main(), before
// anything starts a thread: it blocks the three signals in the calling thread, so every
// thread started later (Qt's, the client library's) has them blocked too and the client
// library's own handlers never see them; a watcher thread takes them with sigwait().
//
// On a stop the watcher cancels every connection of the process (the running statement
// is rolled back, later ones fail at once), then runs the wake action, with which a
// front end leaves its event loops. SIGPIPE is blocked with them: a write to a closed
// pipe fails instead of killing the program mid-run, without a word or a mark in its
// journal. Should the program still run 1.5 s later, the
// watcher ends it with _exit(128 + signal).
class StopSignals {
public:
    StopSignals();
    // Stops the watcher and restores the signal mask of the constructing thread.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    using Wake = std::function<void(int signal)>;

    // Runs `wake` on the watcher thread on a stop, or at once when one came already,
    // for as long as the returned guard lives. The guard's end waits for a running wake.
    class WakeGuard {
    public:
        WakeGuard(StopSignals& owner, Wake wake);
        ~WakeGuard();
        WakeGuard(const WakeGuard&) = delete;
        WakeGuard& operator=(const WakeGuard&) = delete;

    private:
        StopSignals& owner_;
    };

    // A write to standard output or error failed: stops the program as a SIGPIPE would
    // have, once.
    static void outputClosed();
    // The stop signal received, 0 while none has come.
    static int received();
    // What a stopped program exits with, as a shell reports a signal.
    static int exitStatus(int signal) { return 128 + signal; }
    // "SIGTERM", "SIGINT", "SIGHUP", "SIGPIPE".
    static std::string name(int signal);

private:
    void watch();

    sigset_t stopSet_{};
    sigset_t previousMask_{};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;   // the destructor runs
    bool handling_ = false; // the watcher has taken a stop signal
    bool woken_ = false;
    Wake wake_;
    std::thread watcher_;
};

} // namespace vornel::db
