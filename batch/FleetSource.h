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
// cannot be read is a store with its problem, never left out. Throws std::runtime_error
// when the source cannot be read or names no store.
std::vector<FleetStore> fleetStores(const std::filesystem::path& source);

} // namespace vornel::batch
