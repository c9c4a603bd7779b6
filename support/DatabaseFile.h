#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vornel::support {

// Database parameter buffer carrying a login.
std::vector<char> loginParameters(const std::string& user, const std::string& password);

// Creates an empty database (dialect 3, no default character set); `database` is a
// server path ("host:/path/file.fdb") or a plain path for the embedded engine.
void createDatabase(const std::string& database, const std::string& user,
                    const std::string& password);

// Drops a database; nothing happens when it cannot be reached.
void dropDatabase(const std::string& database, const std::string& user,
                  const std::string& password) noexcept;

// Writes a connection definition file with a `Kestrune` section for `database` and the
// settings the program is made for, readable by its owner only (it holds a password).
void writeConnectionDefinition(const std::filesystem::path& file, const std::string& database,
                               const std::string& user, const std::string& password);

} // namespace vornel::support
