#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads back the JSON this program writes. Strict: anything that is not wholly one JSON
// value (RFC 8259) is refused with where and why, never read as a partial or empty value.
namespace vornel::batch::json {

// Text that is not JSON; what() says where (line and column, from 1) and what is wrong.
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    using Members = std::vector<std::pair<std::string, Value>>;

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isString() const { return kind_ == Kind::String; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    bool boolean() const { return boolean_; }
    // A string's UTF-8, or a number's text as written ("12", "-0.5e3"): numbers are not
    // converted here, so whoever reads one decides how exactly.
    const std::string& text() const { return text_; }
    const std::vector<Value>& items() const { return items_; }
    const Members& members() const { return members_; }
    // The object's member `name`, or nullptr when it has none (or is no object).
    const Value* find(std::string_view name) const;

private:
    friend class Parser;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    std::string text_;
    std::vector<Value> items_;
    Members members_;
};

// The one value of `text`. Throws SyntaxError for anything else: trailing text, a missing
// or extra comma, a duplicate member name, bad escapes or UTF-8, nesting deeper than 64.
Value parse(std::string_view text);

// Like parse(), for a document whose bulk is one list: each item of the top-level
// object's list member `streamed` goes to `each` as soon as it is read, with the members
// read before the list, and is not kept (the member is an empty list in the value
// returned). A large report then costs the memory of one item, not of all.
using EachItem = std::function<void(const Value& membersBefore, const Value& item)>;
Value parse(std::string_view text, std::string_view streamed, const EachItem& each);

// A short name of the kind for messages: "a string", "null", ...
const char* kindName(Value::Kind kind);

} // namespace vornel::batch::json
