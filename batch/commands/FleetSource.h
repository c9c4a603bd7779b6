#pragma once

#include "batch/report/FleetResult.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::batch {

// The stores of `source`, by name: a folder gives its *.ini entries (the single-store
// default definition, dbxconnections.ini, is not a store); a regular file is a list,
// one definition file per line, relative to the list's folder, with # comments and blank
// lines. A definition that is no regular file (a folder, a FIFO, a dangling link) or
// cannot be read is a store with its problem, never left out. Each store's settings are
// NAME.conf in `settingsFolder` when given (named there by their full path: a folder the
// caller chose), else beside its definition. Throws std::runtime_error when the source
// cannot be read or names no store.
std::vector<FleetStore> fleetStores(const std::filesystem::path& source,
                                    const std::optional<std::filesystem::path>& settingsFolder = std::nullopt);

} // namespace vornel::batch
