#include "db/ConnectionDefinition.h"

#include "db/DbError.h"
#include "db/RegularFile.h"
#include "db/TextCase.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace vornel::db {
namespace {

std::string trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

std::filesystem::path programFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::filesystem::current_path();
    return std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path();
}

// Why a place looked at gave nothing, when it is there after all.
std::string whatIsThere(const std::filesystem::path& place) {
    std::error_code ec;
    if (std::filesystem::is_directory(place, ec)) return " - a folder, not a file";
    if (std::filesystem::exists(place, ec)) return " - there, but this user cannot read it";
    return {};
}

// A definition is a few lines; anything near this is no definition.
constexpr std::uintmax_t kDefinitionLimit = 1024 * 1024;

// The text of a definition file, without the byte-order mark an editor may have put first.
std::string definitionText(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readRegularFile(file, kDefinitionLimit, "connection definition");
    } catch (const FileRefused& e) {
        std::error_code ec;
        if (e.why() == FileRefused::Why::CannotOpen || std::filesystem::is_directory(file, ec))
            throw DefinitionFileMissing(file);
        throw DbError(e.what());
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

} // namespace

void ConnectionParams::set(std::string key, std::string value) {
    for (auto& [k, v] : entries_)
        if (sameIgnoringCase(k, key)) {
            v = std::move(value);
            return;
        }
    entries_.emplace_back(std::move(key), std::move(value));
}

std::optional<std::string> ConnectionParams::get(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (sameIgnoringCase(k, key)) return v;
    return std::nullopt;
}

std::filesystem::path chooseDefinitionFile(const DefinitionFilePlaces& places) {
    if (places.named) return *places.named;
    std::error_code ec;
    if (std::filesystem::is_regular_file(places.besideProgram, ec)) return places.besideProgram;
    if (std::filesystem::is_regular_file(places.systemWide, ec)) return places.systemWide;
    return places.besideProgram;
}

DefinitionFilePlaces definitionFilePlaces() {
    DefinitionFilePlaces places;
    places.besideProgram = programFolder() / kDefinitionFileName;
    places.systemWide = kSystemDefinitionFile;
    if (const char* other = std::getenv(kDefinitionFileVariable); other && *other)
        places.named = other;
    return places;
}

std::filesystem::path defaultDefinitionFile() { return chooseDefinitionFile(definitionFilePlaces()); }

std::string missingDefinitionAdvice(const DefinitionFilePlaces& places) {
    std::string text = "Looked for the connection definition [" + std::string(kConnectionName) +
                       "] in:";
    if (places.named) {
        // A named file is the only one tried: the others would hide a mistyped name.
        text += "\n  " + places.named->string() + " (named by " + places.namedBy + ")" +
                whatIsThere(*places.named);
    } else {
        text += "\n  " + places.besideProgram.string() + " (beside the program)" +
                whatIsThere(places.besideProgram);
        text += "\n  " + places.systemWide.string() + whatIsThere(places.systemWide);
        text += "\nName another with " + std::string(kDefinitionFileVariable) +
                "=FILE (vornel-batch also takes --connections FILE).";
    }
    text += "\nTo start from the example (then fill in Database, User_Name and Password):"
            "\n  mkdir -p /etc/vornel"
            "\n  install -m 600 " +
            std::string(kExampleDefinitionFile) + " " + kSystemDefinitionFile;
    return text;
}

ConnectionParams readConnectionDefinition(const std::filesystem::path& file,
                                          const std::string& name) {
    if (name.empty()) throw DbError("Connection name missing");
    std::istringstream in(definitionText(file));

    ConnectionParams params;
    bool inSection = false;
    bool sectionSeen = false;
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            inSection = sameIgnoringCase(trim(std::string_view(t).substr(1, t.size() - 2)), name);
            // A second one would mix its keys into the first's: whose password goes with
            // whose database is then anyone's guess.
            if (inSection && sectionSeen)
                throw DbError(file.string() + " line " + std::to_string(number) + ": a second [" + name +
                              "] section; keep one");
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        // Values keep inner blanks; blanks around key and value go, as in INI files.
        params.set(trim(std::string_view(t).substr(0, eq)), trim(std::string_view(t).substr(eq + 1)));
    }
    // The data layer's message comes first: callers and operators know it.
    if (!sectionSeen)
        throw DbError("Missing DriverName property: " + file.string() + " has no [" + name +
                      "] section");
    return params;
}

} // namespace vornel::db
