#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace vornel::bench {

// The figures of one measured correction run, by key; durations in nanoseconds.
using Figures = std::map<std::string, std::int64_t>;

void writeFigures(std::ostream& out, const Figures& figures);
Figures readFigures(const std::string& text);

// Keys of the per-phase figures.
std::string phaseWallKey(const std::string& phase);
std::string statementCountKey(const std::string& phase, const std::string& kind);
std::string statementTimeKey(const std::string& phase, const std::string& kind);

// Two runs side by side, with the ratio of the first to the second: by default the
// baseline strategy and the new one.
void printComparison(std::ostream& out, const Figures& first, const Figures& second,
                     const std::string& firstTitle = "every row",
                     const std::string& secondTitle = "changed only");
// One run's table alone.
void printSingle(std::ostream& out, const std::string& title, const Figures& figures);

} // namespace vornel::bench
