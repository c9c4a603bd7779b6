#pragma once

#include "bench/Options.h"
#include "bench/Server.h"

#include <filesystem>
#include <ostream>

namespace vornel::bench {

// The backup that the copies of a benchmark are restored from, and the shape it holds.
struct Backup {
    std::filesystem::path file;
    Shape shape;
};

// `--backup FILE` (else stock.fbk in `folder`): reused when present, with the shape saved
// beside it; otherwise a database of the shape the options give is generated (settled
// with `--settle`), backed up there and kept in `databases` until they are dropped.
Backup reuseOrGenerateBackup(const Options& options, const std::filesystem::path& folder,
                             Databases& databases, std::ostream& progress);

} // namespace vornel::bench
