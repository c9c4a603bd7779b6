#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vornel::db {

// A file that was not read; what() names it and says why.
class FileRefused : public std::runtime_error {
public:
    // CannotOpen: missing, or not for this user; NotRegular: a folder, FIFO, device or
    // socket; TooLarge: past the limit the reader set.
    enum class Why { CannotOpen, NotRegular, TooLarge };
    FileRefused(Why why, const std::string& what) : std::runtime_error(what), why_(why) {}
    Why why() const { return why_; }

private:
    Why why_;
};

// "1 MiB", "256 MiB": a limit as messages give it.
std::string sizeText(std::uintmax_t bytes);

// The whole of `file`, when it is a regular file of at most `limit` bytes. A FIFO or a
// device is refused at once: opening one would wait for a writer, reading one might
// never end. `what` says what the file is for ("connection definition"). Throws
// FileRefused.
std::string readRegularFile(const std::filesystem::path& file, std::uintmax_t limit, std::string_view what);

// A regular file of at most `limit` bytes mapped read-only: its text is paged in as it
// is read and never copied, so a large one costs no memory of its own. Throws FileRefused.
class MappedFile {
public:
    MappedFile(const std::filesystem::path& file, std::uintmax_t limit, std::string_view what);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vornel::db
