#pragma once

#include <string_view>

namespace vornel::db {

// Whether two texts are the same but for the case of ASCII letters: keys and values of a
// connection definition, SQL keywords. Other bytes (Big5 too) must be equal.
bool sameIgnoringCase(std::string_view a, std::string_view b);

} // namespace vornel::db
