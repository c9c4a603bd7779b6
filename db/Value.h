#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornel::db {

// A value as the database layer moves it: the database's own bytes (Big5 text, or a
// number in its text form), or null.
using Value = std::optional<std::string>;

// Values bound to the statement's parameters, in the order the parameters stand.
using Params = std::vector<Value>;

// A statement as a list of lines; the server receives each line ended by CR LF.
using Lines = std::vector<std::string>;

std::string joinLines(const Lines& lines);

} // namespace vornel::db
