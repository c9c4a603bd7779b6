/*
 * Makes text fit to show to people. One byte loop does the escaping for both terminalText() and
 * terminalLines(), which differ just in whether a line feed passes through. Quoting ids is
 * separate: shownId() makes blanks at the edges visible but escapes nothing, so an id that may
 * hold control characters needs terminalText() as well.
 */
#include "batch/console/TerminalText.h"

#include <cstdio>

namespace vornel::batch {

namespace {

// Works on bytes, not code points. The bytes of a multi-byte character are all 0x80 or above, so
// they cannot be mistaken for a C0 control or DEL and are copied as they are; invalid UTF-8 is not
// repaired.
std::string escaped(std::string_view utf8, bool keepLineFeeds) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char escape[8];
        if (keepLineFeeds && c == '\n') {
            out += '\n';
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: some terminals take U+009B as the start of a command.
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(utf8[++i]));
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::string terminalText(std::string_view utf8) { return escaped(utf8, false); }

std::string terminalLines(std::string_view utf8) { return escaped(utf8, true); }

std::string shownId(std::string_view utf8) {
    // U+3000, the full-width space of Chinese text, takes three bytes, so it is compared as a
    // string and not by the one-character test.
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The empty test must come first, because front() and back() have no meaning on an empty view.
    const bool seen = !utf8.empty() && !blank(utf8.front()) && !blank(utf8.back()) &&
                      !utf8.starts_with(kIdeographicSpace) && !utf8.ends_with(kIdeographicSpace);
    if (seen) return std::string(utf8);
    return "\"" + std::string(utf8) + "\"";
}

} // namespace vornel::batch
