/*
 * Keeps a tmpfs of limited size mounted on a folder for as long as the object lives. The folder is
 * created when absent and stays behind after the unmount.
 */
#include "bench/TmpfsMount.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/mount.h>

namespace vornel::bench {

TmpfsMount::TmpfsMount(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // When this throws, the destructor does not run, so a failed mount is never followed by an
    // unmount.
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0)
        throw std::runtime_error("cannot mount a " + std::to_string(bytes) + "-byte tmpfs on " +
                                 folder_.string() + ": " + std::strerror(errno) + " (root needed)");
}

TmpfsMount::~TmpfsMount() {
    // Lazily, should anything still hold a file there.
    ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace vornel::bench
