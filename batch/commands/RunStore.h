#pragma once

#include "batch/options/Options.h"

#include <optional>
#include <string>

namespace vornel::batch {

// The store a single-store run is of: --store when given; else the stem of the
// definition file (/etc/vornel/store1.ini: store1) when it is a store name and the file
// is not the default dbxconnections.ini; else the stem of the database file its Database
// key names (storeserver:/data/stock.fdb: stock) when that is one; else none. Reads the
// definition only in the last case.
std::optional<std::string> runStore(const Options& options);

} // namespace vornel::batch
