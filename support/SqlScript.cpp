/*
 * Loads a script and cuts it into statements in one pass that tracks only the text gathered so far
 * and whether a string literal is open.
 */
#include "support/SqlScript.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vornel::support {

std::string readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> splitSqlScript(std::string_view script) {
    std::vector<std::string> out;
    std::string current;
    bool inQuote = false;
    // Text that is all whitespace is dropped, so ";;" or a final ";" yields no empty statement.
    auto flush = [&] {
        if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        if (!inQuote && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            // This newline keeps the tokens around a comment apart: "a--x", newline, "b" gives
            // "a", newline, "b".
            current += '\n';
            continue;
        }
        // A doubled quote toggles twice, so the literal stays open.
        if (c == '\'') inQuote = !inQuote;
        if (c == ';' && !inQuote) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

} // namespace vornel::support
