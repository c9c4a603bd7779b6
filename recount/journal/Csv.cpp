/*
 * Builds CSV records from fields and takes them apart again. Reading goes in steps: getLine
 * fetches one bounded line, readRestOfRecord adds lines while a quote is open, and split cuts the
 * finished text into fields. An open quote is found by counting quotes, which agrees with split
 * because split toggles on each quote too.
 */
#include "recount/journal/Csv.h"

#include <algorithm>

namespace vornel::recount::csv {

std::string field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    return quotedField(text);
}

// The text a"b becomes "a""b", which split turns back into a"b.
std::string quotedField(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string record(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) text += ',';
        text += field(fields[i]);
    }
    return text;
}

std::string line(const std::vector<std::string>& fields, LineEnd end) {
    return record(fields) + (end == LineEnd::CrLf ? "\r\n" : "\n");
}

// The text a,"b,""c""", gives three fields: a, then b,"c", then an empty one, with only the second
// flagged as quoted. Empty text gives one empty field.
std::optional<std::vector<std::string>> split(const std::string& text, std::vector<bool>* quotedFields) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    bool wasQuoted = false;
    if (quotedFields) quotedFields->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else if (c == '"') {
                // Only the quoting ends here, not the field: text up to the next comma is still
                // added to it.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next
            // field.
            current.clear();
            if (quotedFields) quotedFields->push_back(wasQuoted);
            wasQuoted = false;
        } else if (c != '\r') {
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    fields.push_back(std::move(current));
    if (quotedFields) quotedFields->push_back(wasQuoted);
    return fields;
}

// Every quote opens or closes a quoted field; a doubled one inside does both.
bool quoteOpen(const std::string& text) { return std::count(text.begin(), text.end(), '"') % 2 != 0; }

// Reads the stream buffer directly so that the limit applies byte by byte. With a limit of 3, abc
// and a line break pass, while abcd throws. A last line without a break returns true with eofbit
// set, which readRestOfRecord uses to set cutOff.
bool getLine(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    std::istream::sentry ready(in, true);
    if (!ready) return false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        if (line.size() >= limit) throw RecordTooLong{};
        line.push_back(static_cast<char>(c));
    }
}

// Each line gets only what the record has left of kLongestRecord; at 0 only an empty line still
// fits. If the input ends first, the quote stays open and split returns nothing.
std::size_t readRestOfRecord(std::istream& in, std::string& text, bool& cutOff) {
    std::size_t lines = 0;
    std::string more;
    while (quoteOpen(text) && !cutOff &&
           getLine(in, more, text.size() < kLongestRecord ? kLongestRecord - text.size() : 0)) {
        text += "\n" + more;
        ++lines;
        cutOff = in.eof();
    }
    return lines;
}

} // namespace vornel::recount::csv
