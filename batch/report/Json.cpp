/*
 * Writes JSON text straight to a stream, using a stack with one flag per open container to place
 * commas, line breaks and indentation. Values, keys and opening brackets pass through
 * beforeValue() before they are written. The caller keeps the order: each begin is matched by its
 * end, and inside an object a key comes before its value.
 */
#include "batch/report/Json.h"

#include "recount/journal/JournalFormat.h"

#include <cstdio>

namespace vornel::batch {

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

JsonWriter::~JsonWriter() { out_ << '\n'; }

void JsonWriter::newLine() { out_ << '\n' << std::string(2 * empty_.size(), ' '); }

void JsonWriter::beforeValue() {
    // The key has already placed the comma and the indentation, so its value follows on the same
    // line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The outermost value has no container and needs no separator.
    if (empty_.empty()) return;
    if (!empty_.back()) out_ << ',';
    empty_.back() = false;
    newLine();
}

JsonWriter& JsonWriter::begin(char open) {
    beforeValue();
    out_ << open;
    empty_.push_back(true);
    return *this;
}

// Needs an open container. The flag is popped before the line break so that the closing bracket
// lines up with the line that opened it; an empty container closes at once, as "[]".
JsonWriter& JsonWriter::end(char close) {
    const bool wasEmpty = empty_.back();
    empty_.pop_back();
    if (!wasEmpty) newLine();
    out_ << close;
    return *this;
}

JsonWriter& JsonWriter::beginObject() { return begin('{'); }
JsonWriter& JsonWriter::beginArray() { return begin('['); }
JsonWriter& JsonWriter::endObject() { return end('}'); }
JsonWriter& JsonWriter::endArray() { return end(']'); }

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    out_ << jsonString(name) << ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view utf8) {
    beforeValue();
    out_ << jsonString(utf8);
    return *this;
}

JsonWriter& JsonWriter::optionalString(const std::optional<std::string>& utf8) {
    return utf8 ? string(*utf8) : null();
}

JsonWriter& JsonWriter::integer(long long n) {
    beforeValue();
    out_ << n;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
    beforeValue();
    out_ << (b ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ << "null";
    return *this;
}

JsonWriter& JsonWriter::rawNumber(std::string_view text) {
    beforeValue();
    out_ << text;
    return *this;
}

JsonWriter& JsonWriter::id(std::string_view name, const std::string& big5) {
    auto [utf8, bytes] = recount::journal_format::idColumns(big5);
    key(name).string(utf8);
    key(std::string(name) + "_bytes");
    // Both members are written either way, so readers find the same fields for every id.
    return bytes.empty() ? null() : string(bytes);
}

JsonWriter& JsonWriter::optionalId(std::string_view name, const std::optional<std::string>& big5) {
    if (big5) return id(name, *big5);
    return key(name).null().key(std::string(name) + "_bytes").null();
}

} // namespace vornel::batch
