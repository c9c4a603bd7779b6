/*
 * Quotes text for SQL by wrapping it in a quote character and doubling that character inside: it's
 * becomes 'it''s'.
 */
#include "recount/sql/SqlText.h"

namespace vornel::recount {
namespace {

std::string enclose(std::string_view text, char quote) {
    std::string out;
    // Covers the two outer quotes; doubled ones can still make the string grow.
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

} // namespace

std::string sqlLiteral(std::string_view value) { return enclose(value, '\''); }

std::string sqlIdentifier(std::string_view name) { return enclose(name, '"'); }

} // namespace vornel::recount
