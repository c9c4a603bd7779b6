#pragma once

#include "bench/Report.h"
#include "recount/RecountContext.h"

#include <filesystem>
#include <string>

namespace vornel::bench {

recount::WriteStrategy parseStrategy(const std::string& name);
const char* strategyName(recount::WriteStrategy strategy);

// One full correction (all products) on the database of `definitionFile`, wired as the
// program wires it, with a window that counts instead of drawing; returns its figures.
Figures measureCorrection(const std::filesystem::path& definitionFile,
                          recount::WriteStrategy strategy);

} // namespace vornel::bench
