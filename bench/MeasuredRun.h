#pragma once

#include "bench/Report.h"
#include "recount/RecountContext.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vornel::bench {

recount::WriteStrategy parseStrategy(const std::string& name);
const char* strategyName(recount::WriteStrategy strategy);

// One full correction (all products) on the database of `definitionFile`, wired as the
// program wires it, with a window that counts instead of drawing; returns its figures.
// With `journalFolder`, the run writes its change journal there, as the programs do.
Figures measureCorrection(const std::filesystem::path& definitionFile,
                          recount::WriteStrategy strategy,
                          const std::optional<std::filesystem::path>& journalFolder = std::nullopt);

} // namespace vornel::bench
