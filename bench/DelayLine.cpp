/*
 * Holds bytes between two sockets for a fixed time. read() stamps each chunk with its due time and
 * queues it; deliver() sends from the front while chunks are due. An empty chunk stands for the
 * source's end, so the shutdown keeps its place behind the data. The count of queued bytes ties
 * the two together: wantsRead() turns false at the limit until deliver() has drained enough.
 */
#include "bench/DelayLine.h"

#include <cerrno>
#include <sys/socket.h>

namespace vornel::bench {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;
// Past this much in flight the source waits, as a full window would make it.
constexpr std::size_t kMostQueued = 16 * 1024 * 1024;

// An interrupted call counts too: the caller just tries again on a later pass.
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

} // namespace

DelayLine::Read DelayLine::read(Clock::time_point now, std::size_t& bytes) {
    bytes = 0;
    char buffer[kReadSize];
    ssize_t n = ::recv(from_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return wouldBlock() ? Read::Nothing : Read::Failed;
    if (n == 0) {
        endRead_ = true;
        queue_.push_back({now + delay_, {}, 0});
        return Read::End;
    }
    bytes = static_cast<std::size_t>(n);
    queuedBytes_ += bytes;
    queue_.push_back({now + delay_, std::string(buffer, bytes), 0});
    return Read::Data;
}

bool DelayLine::deliver(Clock::time_point now) {
    while (!queue_.empty() && queue_.front().due <= now) {
        Chunk& chunk = queue_.front();
        if (chunk.bytes.empty()) {
            ::shutdown(to_, SHUT_WR);
            endDelivered_ = true;
            queue_.pop_front();
            continue;
        }
        ssize_t n = ::send(to_, chunk.bytes.data() + chunk.written, chunk.bytes.size() - chunk.written,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) return wouldBlock();
        // A short send leaves the chunk at the front: with 1000 of 1500 bytes gone, the next call
        // resumes at byte 1000.
        chunk.written += static_cast<std::size_t>(n);
        if (chunk.written < chunk.bytes.size()) return true;
        queuedBytes_ -= chunk.bytes.size();
        queue_.pop_front();
    }
    return true;
}

bool DelayLine::wantsRead() const { return !endRead_ && queuedBytes_ < kMostQueued; }

bool DelayLine::wantsWrite(Clock::time_point now) const {
    return !queue_.empty() && queue_.front().due <= now;
}

std::optional<DelayLine::Clock::time_point> DelayLine::nextDue(Clock::time_point now) const {
    // A front chunk already due gives null as well: it waits for room in the destination, not for
    // time.
    if (queue_.empty() || queue_.front().due <= now) return std::nullopt;
    return queue_.front().due;
}

} // namespace vornel::bench
