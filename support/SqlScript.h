#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::support {

// A file's bytes, as they are.
std::string readTextFile(const std::filesystem::path& path);

// The statements of an SQL script: split at ';' outside string literals, '--' comments
// dropped.
std::vector<std::string> splitSqlScript(std::string_view script);

} // namespace vornel::support
