/*
 * Checks a name character by character.
 */
#include "batch/report/StoreName.h"

#include <algorithm>
#include <cctype>

namespace vornel::batch {

bool isStoreName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name[0] != '-' &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               // Taken as unsigned char because isalnum is undefined for negative values.
               return std::isalnum(c) || c == '.' || c == '_' || c == '@' || c == '-';
           });
}

} // namespace vornel::batch
