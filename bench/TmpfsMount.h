#pragma once

#include <cstddef>
#include <filesystem>

namespace vornel::bench {

// A small file system in memory mounted on a folder, so that writes there fail with "no
// space left" once `bytes` (rounded up to whole pages) are used. Needs root. Unmounted on
// destruction.
class TmpfsMount {
public:
    TmpfsMount(std::filesystem::path folder, std::size_t bytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

private:
    std::filesystem::path folder_;
};

} // namespace vornel::bench
