/*
 * Parses JSON text into a tree of Value in one forward pass. The parsing methods share one
 * position, at_: document() starts them, parseValue() chooses by the next character, and objects
 * and lists call it again one level deeper. Numbers stay text, so no precision is lost. One named
 * list of the outermost object can instead be handed to a callback item by item. The first error
 * throws SyntaxError and ends the parse.
 */
#include "batch/report/JsonReader.h"

#include <algorithm>

namespace vornel::batch::json {

// Recursive descent over the text; every refusal names the line and column it stopped at.
class Parser {
public:
    // Keeps views and a pointer, not copies: the text, the name and the callback must outlive the
    // parser. Without a callback nothing is streamed.
    explicit Parser(std::string_view text, std::string_view streamed = {}, const EachItem* each = nullptr)
        : text_(text), streamed_(streamed), each_(each) {}

    Value document() {
        // A byte-order mark is no JSON; say so rather than "unexpected character".
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") fail("starts with a byte-order mark");
        skipSpace();
        // Checked here so that an empty text gets its own message and not the one for a value cut
        // short.
        if (at_ == text_.size()) fail("no value (empty)");
        Value value = parseValue(0);
        skipSpace();
        if (at_ != text_.size()) fail("more text after the value");
        return value;
    }

private:
    // Limits the recursion, and with it the stack used. The outermost value has depth 0, so depth
    // 64 is the last one accepted.
    static constexpr int kMaxDepth = 64;

    // Works out the place from at_ only when something fails, so normal parsing need not count
    // lines. A caller that wants another place named moves at_ first.
    [[noreturn]] void fail(const std::string& what) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                // Columns count characters, not bytes: UTF-8 continuation bytes (binary 10xxxxxx)
                // are skipped, so a three-byte character advances the column by one.
                ++column;
            }
        }
        throw SyntaxError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    }

    bool atEnd() const { return at_ >= text_.size(); }
    // At the end this gives '\0', which matches none of the characters the grammar looks for, so
    // callers can compare without checking for the end first.
    char peek() const { return atEnd() ? '\0' : text_[at_]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }

    void expect(char c, const char* what) {
        skipSpace();
        if (peek() != c) fail(std::string("expected ") + what);
        ++at_;
    }

    // Reads one value at the given depth and leaves at_ just past it. For null the Value stays as
    // constructed.
    Value parseValue(int depth) {
        if (depth > kMaxDepth) fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        skipSpace();
        if (atEnd()) fail("the text ends where a value should be");
        Value value;
        switch (peek()) {
        case '{': parseObject(value, depth); break;
        case '[': parseArray(value, depth); break;
        case '"':
            value.kind_ = Value::Kind::String;
            value.text_ = parseString();
            break;
        case 't':
        case 'f':
            value.kind_ = Value::Kind::Boolean;
            // The first letter decides the value; word() then checks the whole spelling.
            value.boolean_ = peek() == 't';
            word(value.boolean_ ? "true" : "false");
            break;
        case 'n': word("null"); break;
        default:
            value.kind_ = Value::Kind::Number;
            value.text_ = parseNumber();
        }
        return value;
    }

    // Checks just the letters of the word. For "nullx" it succeeds, and the x is refused by
    // whatever expects a comma, a closing bracket or the end next.
    void word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) fail("unexpected text where a value should be");
        at_ += w.size();
    }

    // Past an opening bracket: whether the container closes at once (then past its close).
    bool closesAtOnce(char close) {
        ++at_;
        skipSpace();
        if (peek() != close) return false;
        ++at_;
        return true;
    }

    // After a member or an item: true past a ',', false past `close`.
    bool another(char close, const char* failure) {
        skipSpace();
        if (peek() == ',') {
            ++at_;
            return true;
        }
        if (peek() == close) {
            ++at_;
            return false;
        }
        fail(failure);
    }

    // The items of the list that starts here, each handed to `take` as it is read.
    template <typename Take>
    void readItems(int depth, Take&& take) {
        // Settles the empty list first, so that after a comma an item is required: in "[1,]"
        // parseValue() meets the bracket and fails.
        if (closesAtOnce(']')) return;
        do take(parseValue(depth + 1));
        while (another(']', "expected ',' or ']' in a list"));
    }

    void parseObject(Value& value, int depth) {
        value.kind_ = Value::Kind::Object;
        if (closesAtOnce('}')) return;
        value.members_.reserve(16); // a report's objects have a dozen members: no regrowing
        do {
            skipSpace();
            if (peek() != '"') fail("expected a member name in quotes");
            const size_t nameAt = at_;
            std::string name = parseString();
            if (std::any_of(value.members_.begin(), value.members_.end(),
                            [&](const auto& m) { return m.first == name; })) {
                // Back to the name, so that the message points at the repeated member and not past
                // it.
                at_ = nameAt;
                fail("member \"" + name + "\" given twice");
            }
            expect(':', "':' after the member name");
            skipSpace();
            Value member;
            // Streams only a member of the outermost object, and only if it is a list; the same
            // name deeper down, or with another kind of value, is stored as usual.
            if (each_ && depth == 0 && name == streamed_ && peek() == '[') streamList(value, member, depth + 1);
            else member = parseValue(depth + 1);
            value.members_.emplace_back(std::move(name), std::move(member));
        } while (another('}', "expected ',' or '}' in an object"));
    }

    void parseArray(Value& value, int depth) {
        value.kind_ = Value::Kind::Array;
        readItems(depth, [&](Value item) { value.items_.push_back(std::move(item)); });
    }

    // The list member being read, item by item, each handed over with the members before it.
    void streamList(const Value& object, Value& list, int depth) {
        // Each item is dropped once the callback returns, so memory does not grow with the list,
        // and the member itself remains an empty list. The callback sees just the members that
        // stand before the list in the text; later ones are not read yet.
        list.kind_ = Value::Kind::Array;
        readItems(depth, [&](const Value& item) { (*each_)(object, item); });
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, kept as text.
    std::string parseNumber() {
        const size_t start = at_;
        if (peek() == '-') ++at_;
        // A leading zero stands alone: for "012" this returns "0", and the caller then refuses the
        // 1.
        if (peek() == '0') {
            ++at_;
        } else if (isDigit(peek())) {
            while (isDigit(peek())) ++at_;
        } else {
            fail("unexpected character where a value should be");
        }
        if (peek() == '.') {
            ++at_;
            if (!isDigit(peek())) fail("a digit must follow the decimal point");
            while (isDigit(peek())) ++at_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!isDigit(peek())) fail("a digit must follow the exponent");
            while (isDigit(peek())) ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

    // Reads exactly four digits, the highest first, so "00e9" gives 0xE9. On a bad digit at_ is
    // still on it, which is where the error points.
    unsigned hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            const char c = peek();
            code <<= 4;
            if (isDigit(c)) code |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') code |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= unsigned(c - 'A' + 10);
            else fail("\\u needs four hex digits");
        }
        return code;
    }

    // Puts the top bits in the lead byte and six bits in each byte after it: 0xE9 becomes C3 A9.
    // Surrogates must be dealt with before the call, as they are not checked here.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // One UTF-8 sequence as it stands in the text, checked: no overlong form, no
    // surrogate, nothing beyond U+10FFFF.
    void copyUtf8(std::string& out) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
        const unsigned char lead = byte(at_);
        // The length follows from the lead byte. 80 to BF are continuation bytes, C0 and C1 could
        // only begin overlong forms, and F5 upwards would pass U+10FFFF, so these give 0.
        size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4                                 ? 4
                                                                                       : 0;
        if (length == 0 || at_ + length > text_.size()) fail("not UTF-8");
        // Keeps the lead byte's payload: the mask is 0x1F for two bytes, 0x0F for three and 0x07
        // for four.
        unsigned code = lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((byte(at_ + k) & 0xC0) != 0x80) fail("not UTF-8");
            code = (code << 6) | (byte(at_ + k) & 0x3F);
        }
        // Catches what the lead byte cannot show: E0 80 80 decodes to 0, which is below 0x800 and
        // so overlong. Two-byte forms need no such test, because leads start at C2.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            fail("not UTF-8");
        out.append(text_.substr(at_, length));
        at_ += length;
    }

    // Starts on the opening quote, ends past the closing one and returns the text with its escapes
    // decoded.
    std::string parseString() {
        ++at_; // the opening quote
        std::string out;
        while (true) {
            if (atEnd()) fail("the text ends inside a string");
            const char c = peek();
            if (c == '"') {
                ++at_;
                return out;
            }
            // A raw line break or tab is refused too; JSON allows these only as escapes.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character inside a string");
            // Plain ASCII up to the next quote, escape or other byte, in one piece.
            size_t plain = at_;
            while (plain < text_.size() && text_[plain] != '"' && text_[plain] != '\\' &&
                   static_cast<unsigned char>(text_[plain]) >= 0x20 && static_cast<unsigned char>(text_[plain]) < 0x80)
                ++plain;
            if (plain > at_) {
                out.append(text_.substr(at_, plain - at_));
                at_ = plain;
                continue;
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                copyUtf8(out);
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = peek();
            ++at_;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = hex4();
                // A low surrogate counts only as the second half of a pair, which the next branch
                // reads itself.
                if (code >= 0xDC00 && code <= 0xDFFF) fail("a lone low surrogate in \\u");
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (text_.substr(at_, 2) != "\\u") fail("a high surrogate without its low one");
                    at_ += 2;
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its low one");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default:
                // Back onto the character after the backslash, so that the error points at it;
                // this also covers a text that ends right after the backslash.
                --at_;
                fail("unknown escape in a string");
            }
        }
    }

    std::string_view text_;
    std::string_view streamed_;
    // Null when the whole document is to be kept.
    const EachItem* each_;
    // Index of the next byte to read.
    size_t at_ = 0;
};

// Gives null when there is no such member, and also for a value that is no object, since only
// parseObject() fills members_. The pointer leads into this Value and is valid only while it lives
// unchanged.
const Value* Value::find(std::string_view name) const {
    for (const auto& [key, value] : members_)
        if (key == name) return &value;
    return nullptr;
}

Value parse(std::string_view text) { return Parser(text).document(); }

// The callback runs while the text is still being read, so it may already have received items when
// a later error throws. A caller that must take all or nothing holds back its effects until this
// returns.
Value parse(std::string_view text, std::string_view streamed, const EachItem& each) {
    return Parser(text, streamed, &each).document();
}

// Wording for use inside a message, as in "expected a list".
const char* kindName(Value::Kind kind) {
    switch (kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Boolean: return "true or false";
    case Value::Kind::Number: return "a number";
    case Value::Kind::String: return "a string";
    case Value::Kind::Array: return "a list";
    case Value::Kind::Object: return "an object";
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new kind is not handled.
    return "?";
}

} // namespace vornel::batch::json
