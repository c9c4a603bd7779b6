#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::batch {

// The version of the JSON the program writes; raised when a field changes its meaning or
// goes away (a new field keeps it).
inline constexpr int kJsonSchemaVersion = 1;

// Writes JSON to a stream as it goes, two spaces a level, one member or element a line, so
// the same values always give the same bytes. Strings are UTF-8; quantities are given as
// their decimal text (string), so no value passes through a binary float.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    // Ends the line after the outermost value.
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next member of the open object.
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view utf8);
    JsonWriter& optionalString(const std::optional<std::string>& utf8); // null when none
    JsonWriter& integer(long long n);
    JsonWriter& boolean(bool b);
    JsonWriter& null();
    // Text that is a JSON number already (as "12.3").
    JsonWriter& rawNumber(std::string_view text);

    // An id stored in Big5 as two members: NAME (UTF-8) and NAME_bytes (its bytes in hex
    // where Big5 has no Unicode form for them, else null).
    JsonWriter& id(std::string_view name, const std::string& big5);
    // The same, both members null when there is none (the product master's warehouse).
    JsonWriter& optionalId(std::string_view name, const std::optional<std::string>& big5);

private:
    void beforeValue();
    JsonWriter& begin(char open);
    JsonWriter& end(char close);
    void newLine();

    std::ostream& out_;
    std::vector<bool> empty_; // per open container: nothing written in it yet
    bool afterKey_ = false;
};

// `text` as a JSON string literal, quotes included.
std::string jsonString(std::string_view utf8);

} // namespace vornel::batch
