/*
 * Reads a file whole into a string or maps it into memory, once it has proved to be a regular file
 * within the caller's limit. Both ways start in openRegular, which tests type and size on the open
 * descriptor, so the file tested is the one then read even if the path is replaced meanwhile. Each
 * refusal is a FileRefused whose message joins the caller's word for the file, its path and the
 * reason. The descriptor is closed when either reader is done; a mapping outlives it until
 * MappedFile is destroyed.
 */
#include "db/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vornel::db {
namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string named(const std::filesystem::path& file, std::string_view what) {
    return "the " + std::string(what) + " " + file.string();
}

// The file's descriptor, closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind, which the destructor passes over, so the descriptor handed on is closed
    // once, by its new owner.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens `file` without waiting on a FIFO and refuses anything but a regular file of at
// most `limit` bytes; the file's size is returned in `size`.
Descriptor openRegular(const std::filesystem::path& file, std::uintmax_t limit, std::string_view what,
                       std::uintmax_t& size) {
    // The type is known only after opening, so the flags must suit a device too: O_NOCTTY keeps a
    // terminal from becoming the process's controlling one. O_CLOEXEC keeps the descriptor out of
    // programs the process executes.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        throw FileRefused(FileRefused::Why::CannotOpen, "cannot open " + named(file, what) + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw FileRefused(FileRefused::Why::CannotOpen, "cannot open " + named(file, what) + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw FileRefused(FileRefused::Why::NotRegular,
                          named(file, what) + " is " + kindOf(status.st_mode) + ", not a regular file");
    size = static_cast<std::uintmax_t>(status.st_size);
    if (size > limit)
        throw FileRefused(FileRefused::Why::TooLarge, named(file, what) + " is larger than " + sizeText(limit) +
                                                          ", the most a " + std::string(what) + " may be");
    // Reads may now block as on any file.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return Descriptor(fd.release());
}

} // namespace

std::string sizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    // Only exact multiples get a unit, so no limit is shown rounded: 1048576 gives "1 MiB", 1536
    // gives "1536 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string readRegularFile(const std::filesystem::path& file, std::uintmax_t limit, std::string_view what) {
    std::uintmax_t size = 0;
    // The size found here serves only the check at opening; the loop below reads until end of
    // file, whatever length that gives.
    const Descriptor fd = openRegular(file, limit, what, size);
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A signal came before any byte was read, so nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw FileRefused(FileRefused::Why::CannotOpen, "cannot read " + named(file, what) + ": " + std::strerror(errno));
        if (n == 0) return text;
        // A file that grows while it is read is held to the same limit.
        if (text.size() + static_cast<size_t>(n) > limit)
            throw FileRefused(FileRefused::Why::TooLarge, named(file, what) + " is larger than " + sizeText(limit) +
                                                              ", the most a " + std::string(what) + " may be");
        text.append(buffer, static_cast<size_t>(n));
    }
}

MappedFile::MappedFile(const std::filesystem::path& file, std::uintmax_t limit, std::string_view what) {
    std::uintmax_t size = 0;
    const Descriptor fd = openRegular(file, limit, what, size);
    size_ = static_cast<std::size_t>(size);
    // mmap refuses a length of zero; an empty file stays unmapped, and text() is then an empty
    // view.
    if (size_ == 0) return;
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        throw FileRefused(FileRefused::Why::CannotOpen, "cannot read " + named(file, what) + ": " + std::strerror(errno));
    }
    ::madvise(data_, size_, MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

} // namespace vornel::db
