/*
 * Answers two questions about standard error and puts stream buffers under existing ostreams.
 * JournalPriorities and CheckedOutput both install themselves with rdbuf(this) in the constructor
 * and give the old buffer back in the destructor, so callers go on writing to the same stream. The
 * first passes characters on one at a time and slips a "<N>" in front of each line, with the
 * number that the Priority operator chose. The second collects output in its own array and writes
 * it to a descriptor, bypassing the buffer it replaced and remembering the first error.
 */
#include "batch/console/ConsoleStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::batch {

// An unset TERM counts as able to show the live line; the exact value "dumb" does not.
bool liveProgressWanted(bool quiet) {
    const char* term = std::getenv("TERM");
    return !quiet && isatty(STDERR_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

// The variable has the form "device:inode". Both numbers must parse, and both must match what
// fstat reports for descriptor 2, or the answer is no.
bool standardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return false;
    // A child whose standard error was redirected keeps the variable of its parent.
    return status.st_dev == device && status.st_ino == inode;
}

// No put area is set, so every character arrives in overflow(), which is how line starts are
// noticed. The stream must outlive this object, because the destructor still uses it.
JournalPriorities::JournalPriorities(std::ostream& stream)
    : stream_(stream), target_(stream.rdbuf(this)) {}

// Flushes while this buffer is still installed, then restores the old one, so that the stream is
// not left pointing at a destroyed object.
JournalPriorities::~JournalPriorities() {
    stream_.flush();
    stream_.rdbuf(target_);
}

// The prefix waits for the first character of a line, which leaves time to choose a priority after
// the previous line feed. An error message of two lines, "bad\nTry\n", sent after Priority::Error
// comes out as "<3>bad" and "<6>Try", since the choice holds for one line.
int JournalPriorities::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (lineStart_) {
        const std::string prefix = "<" + std::to_string(static_cast<int>(next_)) + ">";
        // A prefix that was not taken whole fails the character too, and lineStart_ stays true.
        if (target_->sputn(prefix.data(), std::streamsize(prefix.size())) != std::streamsize(prefix.size()))
            return traits_type::eof();
        lineStart_ = false;
    }
    // An empty line passes through both steps: it gets its prefix above, and its line feed then
    // opens the next line.
    if (c == '\n') {
        lineStart_ = true;
        next_ = Priority::Info;
    }
    return target_->sputc(static_cast<char>(c));
}

int JournalPriorities::sync() { return target_->pubsync(); }

// The old buffer is kept just to be restored; text goes straight to the descriptor. Anything
// already waiting in the old buffer is not flushed here.
CheckedOutput::CheckedOutput(std::ostream& stream, int descriptor)
    : stream_(stream), previous_(stream.rdbuf(this)), descriptor_(descriptor) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

// Drains before the buffer goes away. A failure at this point can no longer be read through
// error(), so a caller who needs to know must flush and ask earlier.
CheckedOutput::~CheckedOutput() {
    drain();
    stream_.rdbuf(previous_);
}

// Repeats until all of the text is out, since write() may take just a part: if 4096 of 65536 bytes
// are accepted, the next turn offers the remaining 61440. Once error_ is set the loop is not
// entered, so the first error is never overwritten.
bool CheckedOutput::write(const char* text, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t written = ::write(descriptor_, text, size);
        // A signal that arrives before any byte was written is no failure; the same bytes are
        // offered again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A return of 0 sets no errno, so EIO stands in; otherwise error_ could stay 0 and the
            // loop would not see a failure.
            error_ = written < 0 ? errno : EIO;
            break;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}

bool CheckedOutput::drain() {
    const bool written = write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The buffer is emptied even when the write failed, so the unwritten bytes are dropped and not
    // sent again later. With nothing buffered, the result still tells whether an earlier write
    // failed.
    setp(buffer_, buffer_ + sizeof buffer_);
    return written;
}

int CheckedOutput::overflow(int c) {
    // After a drain the whole buffer is free, so storing the character below needs no check for
    // room. An eof argument asks for the drain alone.
    if (!drain()) return traits_type::eof();
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    *pptr() = static_cast<char>(c);
    pbump(1);
    return c;
}

// With 60000 of the 65536 bytes used, a text of 10000 exceeds the room of 5536: the 60000 go out
// first, then the text directly, which keeps the order and leaves the buffer empty. Returning 0
// makes the ostream set its error state.
std::streamsize CheckedOutput::xsputn(const char* text, std::streamsize size) {
    if (error_ != 0) return 0;
    const auto room = epptr() - pptr();
    if (size <= room) {
        std::copy(text, text + size, pptr());
        pbump(static_cast<int>(size));
        return size;
    }
    // Larger than the room left: what is buffered, then the text itself.
    if (!drain() || !write(text, static_cast<std::size_t>(size))) return 0;
    return size;
}

int CheckedOutput::sync() { return drain() ? 0 : -1; }

// Acts just at the start of a line. In the middle of one the prefix is already out, so the request
// is ignored and does not carry over to the next line.
std::ostream& operator<<(std::ostream& stream, Priority priority) {
    if (auto* prefixer = dynamic_cast<JournalPriorities*>(stream.rdbuf()); prefixer && prefixer->lineStart_)
        prefixer->next_ = priority;
    return stream;
}

} // namespace vornel::batch
