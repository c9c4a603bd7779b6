#pragma once

#include <chrono>

namespace vornel::bench {

// What the process has used so far: wall clock, CPU (user + system) and peak resident size.
struct ResourceUse {
    std::chrono::steady_clock::time_point wall;
    double cpuSeconds = 0;
    long peakKiB = 0;

    static ResourceUse now();
};

} // namespace vornel::bench
