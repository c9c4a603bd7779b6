#pragma once

#include <chrono>

namespace vornel::app {

// Names how long the error report of a single-product ("-a") run waits for someone to
// press OK before the program ends: whole seconds, 0 for no box at all.
inline constexpr const char* kErrorTimeoutVariable = "VORNEL_ERROR_TIMEOUT";
inline constexpr std::chrono::seconds kDefaultErrorTimeout{60};

// The setting, or the default when it is unset or not a whole number of seconds.
std::chrono::seconds errorReportTimeout();

} // namespace vornel::app
