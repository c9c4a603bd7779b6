#include "db/StopSignals.h"

#include "db/SqlConnection.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace vornel::db {
namespace {

std::atomic<int> receivedSignal{0};

// Time the program has to end by itself once the statement in progress is cancelled.
constexpr std::chrono::milliseconds kGrace{1500};

} // namespace

StopSignals::StopSignals() {
    sigemptyset(&stopSet_);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&stopSet_, signal);
    pthread_sigmask(SIG_BLOCK, &stopSet_, &previousMask_);
    watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
    bool inSigwait;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        inSigwait = !handling_;
    }
    ended_.notify_all();
    // The watcher takes only the stop signals; this one it recognises as the end.
    if (inSigwait) pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
    // The write that met a closed pipe left a SIGPIPE pending on its thread: taken here,
    // it does not kill the program as the mask comes back.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now{};
    while (sigtimedwait(&pipe, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::watch() {
    int signal = 0;
    if (sigwait(&stopSet_, &signal) != 0) return;
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        handling_ = true;
    }
    receivedSignal = signal;
    SqlConnection::cancelAll();

    std::unique_lock lock(mutex_);
    if (wake_ && !woken_) {
        woken_ = true;
        wake_(signal);
    }
    if (ended_.wait_for(lock, kGrace, [this] { return ending_; })) return;
    std::fprintf(stderr, "%s: stopped by %s; it did not end by itself in time\n",
                 program_invocation_short_name, name(signal).c_str());
    std::fflush(stderr);
    _exit(exitStatus(signal));
}

StopSignals::WakeGuard::WakeGuard(StopSignals& owner, Wake wake) : owner_(owner) {
    std::lock_guard lock(owner_.mutex_);
    owner_.wake_ = std::move(wake);
    // A stop that came before there was anything to wake.
    if (int signal = received(); signal != 0 && !owner_.woken_) {
        owner_.woken_ = true;
        owner_.wake_(signal);
    }
}

StopSignals::WakeGuard::~WakeGuard() {
    std::lock_guard lock(owner_.mutex_);
    owner_.wake_ = nullptr;
}

void StopSignals::outputClosed() {
    // To the process, not this thread, so that the watcher's sigwait() takes it.
    if (received() == 0) kill(getpid(), SIGPIPE);
}

int StopSignals::received() { return receivedSignal; }

std::string StopSignals::name(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal " + std::to_string(signal);
    }
}

} // namespace vornel::db
