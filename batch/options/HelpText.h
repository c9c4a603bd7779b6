#pragma once

#include <string>

namespace vornel::batch {

// The --help text.
std::string helpText();

} // namespace vornel::batch
