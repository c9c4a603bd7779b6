#pragma once

#include <string>

namespace vornel::batch {

// Whether `name` may go into a file name and a page's link: letters, digits, . _ @ -,
// not first a . or -. Nothing else, so no link made of it can name a scheme.
bool isStoreName(const std::string& name);

} // namespace vornel::batch
