#pragma once

#include <string>
#include <string_view>

namespace vornel::batch {

// `utf8` as a terminal or a one-line output shows it: every control character (C0 with
// the line breaks and tabs, DEL, C1) becomes a visible escape, \x1b or \u009b, so that no
// id, name or path from the database or a file clears the screen, moves the cursor or
// starts a line of its own. Everything else stays as it is.
std::string terminalText(std::string_view utf8);

// The same for text of several lines, such as the server's messages: its line feeds stay.
std::string terminalLines(std::string_view utf8);

// An id as people read it: as it is, or in double quotes when it is empty or has blanks
// at its start or end, which would not be seen otherwise (" SP ").
std::string shownId(std::string_view utf8);

} // namespace vornel::batch
