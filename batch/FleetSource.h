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
    // Why the store cannot be run (a name that cannot go into a file name); none when it can.
    std::optional<std::string> problem;
};

// The folder of the single-store units' definitions.
inline constexpr const char* kFleetFolder = "/etc/vornel";

// The stores of `source`, by name: a folder gives its *.ini files (the single-store
// default definition, dbxconnections.ini, is not a store); any other file is a list,
// one definition file per line, relative to the list's folder, with # comments and blank
// lines. Throws std::runtime_error when the source cannot be read or names no store.
std::vector<FleetStore> fleetStores(const std::filesystem::path& source);

} // namespace vornel::batch
