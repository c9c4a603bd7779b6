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

// While it lives, what `stream` (standard output) writes goes to the descriptor through
// this buffer, which keeps the error of the first write that failed: errno no longer
// tells it once the program has gone on. After a failure every write fails at once.
class CheckedOutput : public std::streambuf {
public:
    CheckedOutput(std::ostream& stream, int descriptor);
    ~CheckedOutput() override;
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // The errno of the write that failed, 0 while none has.
    int error() const { return error_; }

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

private:
    bool write(const char* text, std::size_t size);
    bool drain();

    std::ostream& stream_;
    std::streambuf* previous_;
    int descriptor_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// Sets the priority of the line about to be written on a stream JournalPriorities
// prefixes; does nothing on any other stream.
std::ostream& operator<<(std::ostream& stream, Priority priority);

} // namespace vornel::batch
