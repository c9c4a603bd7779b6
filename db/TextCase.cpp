#include "db/TextCase.h"

#include <algorithm>

namespace vornel::db {
namespace {

// Not std::tolower: the locale must not decide what a key means.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace vornel::db
