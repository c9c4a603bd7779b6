#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace vornel::bench {

// One direction of a delayed link: what is read from one socket is written to the other
// `delay` later, in order. The sockets are non-blocking and owned elsewhere.
class DelayLine {
public:
    using Clock = std::chrono::steady_clock;

    DelayLine(int from, int to, std::chrono::nanoseconds delay) : from_(from), to_(to), delay_(delay) {}

    enum class Read { Data, End, Nothing, Failed };
    // Reads what the source has now; `bytes` gets how much.
    Read read(Clock::time_point now, std::size_t& bytes);
    // Writes whatever is due; false when the destination failed.
    bool deliver(Clock::time_point now);

    // Whether to wait for the source: still open and not too far behind.
    bool wantsRead() const;
    // A due chunk waits for room in the destination.
    bool wantsWrite(Clock::time_point now) const;
    // When the next chunk falls due, if one waits that is not due yet.
    std::optional<Clock::time_point> nextDue(Clock::time_point now) const;
    // The source ended and its end reached the destination.
    bool finished() const { return endDelivered_; }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes; // empty: the source's end
        std::size_t written = 0;
    };

    int from_;
    int to_;
    std::chrono::nanoseconds delay_;
    std::deque<Chunk> queue_;
    std::size_t queuedBytes_ = 0;
    bool endRead_ = false;
    bool endDelivered_ = false;
};

} // namespace vornel::bench
