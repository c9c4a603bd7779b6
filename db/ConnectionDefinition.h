#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vornel::db {

// The parameter list of a connection: key=value lines in the order of the definition.
class ConnectionParams {
public:
    void set(std::string key, std::string value);
    std::optional<std::string> get(std::string_view key) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

inline constexpr const char* kConnectionName = "Kestrune";
inline constexpr const char* kDefinitionFileName = "dbxconnections.ini";
// Names another definition file for this user instead of the one beside the program.
inline constexpr const char* kDefinitionFileVariable = "VORNEL_CONNECTIONS";

// The definition file in use: the per-user setting when given, else the file in the
// program's folder.
std::filesystem::path defaultDefinitionFile();

// Reads the section `name` of an INI-style definition file; the whole section becomes
// the parameter list. Throws DbError with the registry messages of the data layer.
ConnectionParams readConnectionDefinition(const std::filesystem::path& file,
                                          const std::string& name);

} // namespace vornel::db
