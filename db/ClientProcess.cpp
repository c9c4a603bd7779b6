/*
 * Asks the system for host, program path and pid; a lookup that fails leaves its field empty.
 */
#include "db/ClientProcess.h"

#include <climits>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vornel::db {

ClientProcess thisProcess() {
    ClientProcess process;
    // A name cut short may come back unterminated; the spare zero byte ends it.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) process.host = host;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) process.program = program.string();
    process.pid = std::to_string(getpid());
    return process;
}

} // namespace vornel::db
