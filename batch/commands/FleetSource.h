#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::batch {

// One store of a chain: its name (the definition file's stem) and its definition.
struct FleetStore {
    std::string name;
    std::filesystem::path definition;
    // The definition as its source names it, the one way the fleet's outputs name it: a
    // folder's file by its file name, a list's by its line. Never the folder the fleet
    // was given, which under the units is a temporary folder of private copies.
    std::string shown;
    // Where its settings NAME.conf would be: beside the definition, or in the settings
    // folder when one is given; and that file as the outputs name it.
    std::filesystem::path settings;
    std::string settingsShown;
    // Why the store cannot be run (a name that cannot go into a file name, a definition
    // that is no regular file); none when it can.
    std::optional<std::string> problem;
};

// Whether `name` may go into a file name and a page's link: letters, digits, . _ @ -,
// not first a . or -. Nothing else, so no link made of it can name a scheme.
bool isStoreName(const std::string& name);

// The folder of the single-store units' definitions.
inline constexpr const char* kFleetFolder = "/etc/vornel";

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
