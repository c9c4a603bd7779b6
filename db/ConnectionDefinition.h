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
// For an installed program, whose folder is no place for a file holding a password.
inline constexpr const char* kSystemDefinitionFile = "/etc/vornel/dbxconnections.ini";

// Where a definition file may be, in the order they are tried.
struct DefinitionFilePlaces {
    std::optional<std::filesystem::path> named; // the per-user setting
    std::filesystem::path besideProgram;
    std::filesystem::path systemWide;
};

// The per-user setting whenever given (even when its file is missing), else the first of
// the other two that exists. With neither there it is the one beside the program, whose
// name the "not found" message then gives.
std::filesystem::path chooseDefinitionFile(const DefinitionFilePlaces& places);

// The definition file in use: VORNEL_CONNECTIONS, else dbxconnections.ini in the
// program's folder, else kSystemDefinitionFile.
std::filesystem::path defaultDefinitionFile();

// Reads the section `name` of an INI-style definition file; the whole section becomes
// the parameter list. Throws DbError with the registry messages of the data layer.
ConnectionParams readConnectionDefinition(const std::filesystem::path& file,
                                          const std::string& name);

} // namespace vornel::db
