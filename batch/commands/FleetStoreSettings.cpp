/*
 * Reads a store's settings file by the rules of a systemd environment file and takes two counts
 * from it. environmentAssignments walks the text one character at a time through the states below
 * and returns the assignments in order; readStoreSettings picks the two names it knows and turns
 * their values into numbers. A file that does not exist gives settings with nothing found, while
 * another error, or a value that is no count, throws.
 */
#include "batch/commands/FleetStoreSettings.h"

#include "batch/console/TerminalText.h"

#include "db/RegularFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace vornel::batch {
namespace {

// As a connection definition: a settings file is a few lines.
constexpr std::uintmax_t kSettingsLimit = 1024 * 1024;

// Line ends count as blanks too, so a state in which a line end has a meaning tests lineEnd first.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool lineEnd(char c) { return c == '\n' || c == '\r'; }

// The ways systemd's reader is in the middle of a line.
enum class State { BeforeName, Name, BeforeValue, Value, ValueEscape, Single, Double, DoubleEscape, Comment };

std::string trimmedEnd(std::string text) {
    while (!text.empty() && blank(text.back())) text.pop_back();
    return text;
}

std::optional<long long> countOf(const std::string& value) {
    long long count = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, count);
    // from_chars takes a minus sign, so the first character must be a digit: "-5" is refused.
    // "12x" fails because reading stops before the end, and a number too large for long long fails
    // by its error.
    if (value.empty() || value[0] < '0' || value[0] > '9' || error != std::errc() || stop != end) return std::nullopt;
    return count;
}

} // namespace

// A name set twice gives two assignments; which of them counts is left to the caller.
std::vector<EnvironmentAssignment> environmentAssignments(std::string_view text) {
    std::vector<EnvironmentAssignment> assignments;
    State state = State::BeforeName;
    std::string name, value;
    size_t valueEnd = 0; // the unquoted value's length without the blanks that end it
    int line = 1, nameLine = 1;
    // Ends the assignment and clears the state for the next one. Blanks before the "=" are cut
    // from the name, so "NAME =5" sets NAME.
    auto assign = [&] {
        assignments.push_back({trimmedEnd(name), value.substr(0, valueEnd), nameLine});
        name.clear();
        value.clear();
        valueEnd = 0;
    };
    // Blanks are added but move valueEnd only when quoted or escaped. An unquoted 40 with two
    // blanks behind it has length 4 and valueEnd 2, which gives "40"; blanks inside quotes stay.
    auto append = [&](char c, bool quoted) {
        value += c;
        if (quoted || !blank(c)) valueEnd = value.size();
    };
    for (const char c : text) {
        switch (state) {
        case State::BeforeName:
            if (c == '#' || c == ';') state = State::Comment;
            else if (!blank(c)) {
                state = State::Name;
                name = c;
                // A value can run over several lines, so the line where the name starts is kept
                // for messages.
                nameLine = line;
            }
            break;
        case State::Name:
            if (lineEnd(c)) { // no "=": passed over
                state = State::BeforeName;
                name.clear();
            } else if (c == '=') state = State::BeforeValue;
            else name += c;
            break;
        case State::BeforeValue:
            // Nothing after the "=" is still an assignment, with an empty value.
            if (lineEnd(c)) {
                state = State::BeforeName;
                assign();
            } else if (c == '\'') state = State::Single;
            else if (c == '"') state = State::Double;
            else if (c == '\\') state = State::ValueEscape;
            else if (!blank(c)) {
                state = State::Value;
                append(c, false);
            }
            break;
        case State::Value:
            if (lineEnd(c)) {
                state = State::BeforeName;
                assign();
            } else if (c == '\\') state = State::ValueEscape;
            else append(c, false);
            break;
        case State::ValueEscape:
            state = State::Value;
            // A backslash before a line end joins the next line to the value and adds nothing.
            // Another character is added as if quoted, so an escaped blank at the end is kept.
            if (!lineEnd(c)) append(c, true);
            break;
        case State::Single:
            // The closing quote does not end the assignment but goes back to BeforeValue, where
            // blanks are skipped. '1' followed by a blank and "2" therefore gives 12.
            if (c == '\'') state = State::BeforeValue;
            else append(c, true);
            break;
        case State::Double:
            if (c == '"') state = State::BeforeValue;
            else if (c == '\\') state = State::DoubleEscape;
            else append(c, true);
            break;
        case State::DoubleEscape:
            state = State::Double;
            // In double quotes only these four lose their backslash. Before a newline both are
            // dropped, and before another character both stay, so "\d" remains as written.
            if (c == '"' || c == '\\' || c == '`' || c == '$') append(c, true);
            else if (c != '\n') {
                append('\\', true);
                append(c, true);
            }
            break;
        case State::Comment:
            if (lineEnd(c)) state = State::BeforeName;
            break;
        }
        // Counted outside the switch, as a newline can come in every state. "\r" is not counted,
        // so "\r\n" is one line.
        if (c == '\n') ++line;
    }
    // The text may end without a line end: NAME=5 as the last characters still counts, and so does
    // a value whose quote is not closed. A name without "=" is dropped.
    if (state != State::BeforeName && state != State::Name && state != State::Comment) assign();
    return assignments;
}

StoreSettings readStoreSettings(const std::filesystem::path& file) {
    StoreSettings settings;
    struct stat status {};
    // lstat sees a link whose target is gone, so such a file is not taken for a missing one and
    // goes on to be read.
    if (::lstat(file.c_str(), &status) != 0) {
        // Only a file that does not exist means that the store has no settings. Another error
        // throws, because the store would otherwise run under the fleet's limits unnoticed.
        if (errno == ENOENT) return settings;
        throw std::runtime_error("cannot read the settings " + file.string() + ": " + std::strerror(errno));
    }
    const std::string text = db::readRegularFile(file, kSettingsLimit, "settings");
    settings.found = true;
    for (const EnvironmentAssignment& a : environmentAssignments(text)) {
        CountSetting* setting = a.name == kMaxChangesSetting    ? &settings.maxChanges
                                : a.name == kNotifyDriftSetting ? &settings.notifyDrift
                                                                : nullptr;
        // Other names in the file are passed over without a complaint.
        if (!setting) continue;
        // Set before the value is looked at, so an empty value still overrides the fleet's limit.
        // A later line for the same name replaces an earlier one: 5 and then an empty value leaves
        // no limit.
        setting->given = true;
        // Empty, as the units read it: no such limit for this store.
        setting->count.reset();
        if (a.value.empty()) continue;
        setting->count = countOf(a.value);
        if (!setting->count)
            throw std::runtime_error(file.string() + " line " + std::to_string(a.line) + ": " + a.name + "=\"" +
                                     terminalText(a.value) + "\" is not a count (0, 1, 2, ...)");
    }
    return settings;
}

} // namespace vornel::batch
