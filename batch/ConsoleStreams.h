#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace vornel::batch {

// How important a line on standard error is, as journald ranks it.
enum class Priority { Error = 3, Warning = 4, Info = 6 };

// Whether standard error is a terminal that can take a live progress line: not with
// TERM=dumb, nor when `quiet` asks for stage lines only.
bool liveProgressWanted(bool quiet);

// Whether standard error is connected to journald (JOURNAL_STREAM names its device and
// inode), which reads a "<N>" at the start of a line as the line's priority.
bool standardErrorIsJournal();

// While it lives, starts each line `stream` writes with its priority as journald reads
// it: Info unless priority() set another for the line.
class JournalPriorities : public std::streambuf {
public:
    explicit JournalPriorities(std::ostream& stream);
    ~JournalPriorities() override;
    JournalPriorities(const JournalPriorities&) = delete;
    JournalPriorities& operator=(const JournalPriorities&) = delete;

private:
    friend std::ostream& operator<<(std::ostream&, Priority);

protected:
    int overflow(int c) override;
    int sync() override;

    std::ostream& stream_;
    std::streambuf* target_;
    bool lineStart_ = true;
    Priority next_ = Priority::Info;
};

// Sets the priority of the line about to be written on a stream JournalPriorities
// prefixes; does nothing on any other stream.
std::ostream& operator<<(std::ostream& stream, Priority priority);

} // namespace vornel::batch
