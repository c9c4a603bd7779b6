#pragma once

#include <string>

namespace vornel::batch {

// The product id of the command line in the database's Big5 bytes; a character that
// Big5 cannot hold is bad usage.
std::string big5Product(const std::string& utf8);

} // namespace vornel::batch
