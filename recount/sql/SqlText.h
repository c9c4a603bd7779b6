#pragma once

#include <string>
#include <string_view>

namespace vornel::recount {

// A value inside statement text that cannot take parameters (a view definition): an SQL
// string literal with every single quote doubled.
std::string sqlLiteral(std::string_view value);

// A name as a delimited identifier, every double quote doubled, so the server stores the
// name exactly, letter case included.
std::string sqlIdentifier(std::string_view name);

} // namespace vornel::recount
