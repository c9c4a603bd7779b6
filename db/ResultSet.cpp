#include "db/ResultSet.h"

#include "db/DbError.h"

namespace vornel::db {

std::string joinLines(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int ResultSet::columnIndex(std::string_view name) const {
    // Called for every field of every row a pass reads: the name as the server gives it
    // first, then ignoring ASCII case.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == name) return static_cast<int>(i);
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < columns_.size(); ++i) {
        const std::string& c = columns_[i];
        if (c.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < c.size() && same; ++k) same = upper(c[k]) == upper(name[k]);
        if (same) return static_cast<int>(i);
    }
    return -1;
}

size_t ResultSet::column(std::string_view name) const {
    int index = columnIndex(name);
    if (index < 0) throw DbError("Field '" + std::string(name) + "' not found");
    return static_cast<size_t>(index);
}

} // namespace vornel::db
