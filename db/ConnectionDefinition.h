#pragma once

#include "db/DbError.h"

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

// Shipped without a password, to be copied into place.
inline constexpr const char* kExampleDefinitionFile =
    "/usr/share/doc/vornel-batch/dbxconnections.ini.example";

// Where a definition file may be, in the order they are tried.
struct DefinitionFilePlaces {
    std::optional<std::filesystem::path> named; // the per-user setting
    std::filesystem::path besideProgram;
    std::filesystem::path systemWide;
    std::string namedBy = kDefinitionFileVariable; // what named it, for messages
};

// The places of this program: VORNEL_CONNECTIONS when set, its own folder, /etc/vornel.
DefinitionFilePlaces definitionFilePlaces();

// For a definition file that is not there: every place looked at, in order, and how to
// start from the example. Several lines, without a trailing newline.
std::string missingDefinitionAdvice(const DefinitionFilePlaces& places);

// A definition file that is not there (or is a folder). The message is the data layer's
// own; missingDefinitionAdvice() says where else it was looked for.
class DefinitionFileMissing : public DbError {
public:
    explicit DefinitionFileMissing(const std::filesystem::path& file)
        : DbError("Driver/Connection Registry File '" + file.string() + "' not found"),
          file_(file) {}
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// The per-user setting whenever given (even when its file is missing), else the first of
// the other two that exists. With neither there it is the one beside the program, whose
// name the "not found" message then gives.
std::filesystem::path chooseDefinitionFile(const DefinitionFilePlaces& places);

// The definition file in use: VORNEL_CONNECTIONS, else dbxconnections.ini in the
// program's folder, else kSystemDefinitionFile.
std::filesystem::path defaultDefinitionFile();

// Reads the section `name` of an INI-style definition file; the whole section becomes
// the parameter list. Throws DefinitionFileMissing for a missing file, and DbError with
// the registry messages of the data layer, naming the file and section, when the file
// has no such section.
ConnectionParams readConnectionDefinition(const std::filesystem::path& file,
                                          const std::string& name);

} // namespace vornel::db
