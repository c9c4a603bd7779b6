#include "app/ErrorReportTimeout.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace vornel::app {

std::chrono::seconds errorReportTimeout() {
    const char* text = std::getenv(kErrorTimeoutVariable);
    if (!text || !*text) return kDefaultErrorTimeout;
    long long seconds = 0;
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, seconds);
    // A caller that waits for the program must never be left hanging by a typo.
    if (error != std::errc() || stop != end || seconds < 0) return kDefaultErrorTimeout;
    return std::chrono::seconds(seconds);
}

} // namespace vornel::app
