#include "batch/commands/DefinitionFile.h"

#include <sys/stat.h>

namespace vornel::batch {

std::optional<std::string> readableByOthersWarning(const std::filesystem::path& file) {
    struct stat status {};
    // A device or FIFO is refused when it is read, with its own message.
    if (stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return std::nullopt;
    return "warning: " + file.string() + " may be read by others; chmod 600 " + file.string();
}

} // namespace vornel::batch
