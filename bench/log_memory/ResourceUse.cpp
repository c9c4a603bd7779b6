/*
 * Takes a snapshot of the process's clock, CPU time and peak memory, so that two snapshots give
 * the time spent between them.
 */
#include "bench/log_memory/ResourceUse.h"

#include <sys/resource.h>

namespace vornel::bench {
namespace {
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }
} // namespace

ResourceUse ResourceUse::now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    ResourceUse use;
    use.wall = std::chrono::steady_clock::now();
    use.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // A peak never falls, so a later snapshot includes the peak of earlier phases.
    use.peakKiB = usage.ru_maxrss; // Linux reports KiB
    return use;
}

} // namespace vornel::bench
