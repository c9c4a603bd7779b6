#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vornel::batch {

// The warning for a definition file that group or others may read (it holds a
// password), none when only its owner can or when it cannot be looked at.
std::optional<std::string> readableByOthersWarning(const std::filesystem::path& file);

} // namespace vornel::batch
