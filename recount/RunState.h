#pragma once

#include <string>

namespace vornel::recount {

// The command line as the program received it: quotes dropped, empty arguments skipped,
// texts already in the database's Big5 bytes.
struct CommandLine {
    std::string firstArgument;  // a product id
    std::string secondArgument; // the switch
};

// Single-product mode is never stored: it is the second argument being exactly "-a".
inline bool isSingleProductMode(const CommandLine& commandLine) {
    return commandLine.secondArgument == "-a";
}

// The values shared by the window, the runs and the passes for the program's life.
// Texts are Big5 bytes as the database holds them.
struct RunState {
    std::string targetProduct;
    int splitReturnFlag = 0;
    std::string cutOffDate;
    std::string currentStockId;
    std::string currentViewName;
};

} // namespace vornel::recount
