#pragma once

#include "bench/Options.h"
#include "bench/Server.h"
#include "bench/MeasuredRun.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace vornel::bench {

// Builds a database of the given shape in `folder`: the stock schema, synthetic rows and
// indexes, then one correction so every stored balance agrees with the documents, then
// the drift. Loading runs with forced writes off; the shape decides them afterwards.
ServerDatabase generateDatabase(const Shape& shape, const std::filesystem::path& folder,
                                const std::string& stem, Strategy settle,
                                std::ostream& progress);

} // namespace vornel::bench
