#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::bench {

// One statement of a run, on the machine's monotonic clock, so that another process can
// line it up with its own events.
struct TimedStatement {
    std::chrono::steady_clock::time_point started;
    std::chrono::nanoseconds took{0};
    std::string label; // its kind and the start of its text
};

std::string statementLabel(std::string_view sql);

void writeTimeline(const std::filesystem::path& file, const std::vector<TimedStatement>& statements);
std::vector<TimedStatement> readTimeline(const std::filesystem::path& file);

} // namespace vornel::bench
