#pragma once

#include "db/SqlConnection.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <istream>
#include <ostream>
#include <string>

namespace vornel::batch {

// Lets another thread stop one run: cancels the connection the run has attached.
class RunCanceller {
public:
    void attach(db::SqlConnection* connection) {
        std::lock_guard lock(mutex_);
        connection_ = connection;
        if (connection_ && cancelled_) connection_->cancel();
    }
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (connection_) connection_->cancel();
    }
    bool cancelled() const { return cancelled_; }

private:
    std::mutex mutex_;
    db::SqlConnection* connection_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

// What a check or a correction tells the one who started it, besides its exit status.
struct RunOutcome {
    std::optional<std::size_t> values; // differing (check) or changed (correction)
    std::string journal;               // a correction's
    std::string refusal;               // why it changed nothing: too many changes, duplicate balance rows
};

// Where a check or a correction writes: its report or result, and its progress and
// messages. A single run uses the program's own streams; a fleet gives each store its
// own, a canceller for its time limit and an outcome to fill.
struct RunConsole {
    std::ostream& out;
    std::ostream& err;
    bool liveProgress = false;
    bool outIsTerminal = false;
    RunCanceller* canceller = nullptr;
    RunOutcome* outcome = nullptr;
    // Someone at a terminal to ask before a correction writes; none for units, pipes,
    // the fleet's stores and --yes.
    std::istream* answers = nullptr;
};

// Attaches a run's connection to the console's canceller for as long as it lives.
class CancelAttachment {
public:
    CancelAttachment(const RunConsole& console, db::SqlConnection& connection) : canceller_(console.canceller) {
        if (canceller_) canceller_->attach(&connection);
    }
    ~CancelAttachment() {
        if (canceller_) canceller_->attach(nullptr);
    }
    CancelAttachment(const CancelAttachment&) = delete;
    CancelAttachment& operator=(const CancelAttachment&) = delete;

private:
    RunCanceller* canceller_;
};

} // namespace vornel::batch
