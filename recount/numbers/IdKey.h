#pragma once

#include <string>
#include <string_view>

namespace vornel::recount {

// An id as the server compares it: text is compared padded with blanks, so trailing
// blanks do not tell ids apart ("P1" and "P1 " name the same row).
inline std::string idKey(std::string_view id) {
    size_t end = id.find_last_not_of(' ');
    return std::string(id.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

} // namespace vornel::recount
