/*
 * Decides how standard error is to be written and, for journald, puts a priority before each line.
 * JournalPriorities takes the place of the stream's buffer and has no put area, so every character
 * passes through overflow(), which writes the prefix ahead of a line's first character and
 * forwards the rest to the old buffer.
 */
#include "batch/ConsoleStreams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::batch {

bool liveProgressWanted(bool quiet) {
    const char* term = std::getenv("TERM");
    return !quiet && isatty(STDERR_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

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

JournalPriorities::JournalPriorities(std::ostream& stream)
    : stream_(stream), target_(stream.rdbuf(this)) {}

// The stream must outlive this object, and gets its old buffer back after a last flush.
JournalPriorities::~JournalPriorities() {
    stream_.flush();
    stream_.rdbuf(target_);
}

int JournalPriorities::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (lineStart_) {
        const std::string prefix = "<" + std::to_string(static_cast<int>(next_)) + ">";
        if (target_->sputn(prefix.data(), std::streamsize(prefix.size())) != std::streamsize(prefix.size()))
            return traits_type::eof();
        lineStart_ = false;
    }
    // A priority lasts for one line: after an Error line, prefixed 3, the next goes back to 6
    // unless it is set again.
    if (c == '\n') {
        lineStart_ = true;
        next_ = Priority::Info;
    }
    return target_->sputc(static_cast<char>(c));
}

int JournalPriorities::sync() { return target_->pubsync(); }

std::ostream& operator<<(std::ostream& stream, Priority priority) {
    // Ignored in mid-line, where the prefix has already gone out.
    if (auto* prefixer = dynamic_cast<JournalPriorities*>(stream.rdbuf()); prefixer && prefixer->lineStart_)
        prefixer->next_ = priority;
    return stream;
}

} // namespace vornel::batch
