/*
 * Collects the stores of a fleet from a folder of .ini definitions or from a list file, and
 * returns them sorted by name. Each definition passes through store(), which takes the name from
 * the file's stem and records why a name is unusable instead of throwing. Exceptions are kept for
 * a source that cannot be read or yields no store at all, so one bad name does not hide the
 * others.
 */
#include "batch/FleetSource.h"

#include "db/ConnectionDefinition.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace vornel::batch {
namespace {

namespace fs = std::filesystem;

// The name becomes part of report and log file names.
std::optional<std::string> nameProblem(const std::string& name) {
    // The empty test comes first because name[0] is read next. "north-01" passes; "-north" fails
    // on its first character and "north 01" on the space.
    const bool allowed = !name.empty() && name[0] != '.' && name[0] != '-' &&
                         std::all_of(name.begin(), name.end(), [](unsigned char c) {
                             // The lambda takes unsigned char because isalnum is undefined for
                             // negative values, which bytes above 0x7F would be as plain char.
                             return std::isalnum(c) || c == '.' || c == '_' || c == '@' || c == '-';
                         });
    if (allowed) return std::nullopt;
    return "\"" + name + "\" is not a store name (letters, digits, . _ @ -)";
}

std::string trimmed(const std::string& line) {
    // Stripping \r lets a list with CRLF line ends work. For "  a.ini\r" first is 2 and the last
    // kept index 6, so 6 - 2 + 1 = 5 characters remain.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

FleetStore store(const fs::path& definition) {
    FleetStore s{definition.stem().string(), definition, std::nullopt};
    s.problem = nameProblem(s.name);
    return s;
}

} // namespace

std::vector<FleetStore> fleetStores(const fs::path& source) {
    std::vector<FleetStore> stores;
    std::error_code error;
    // A source whose type cannot be determined counts as no directory and is then tried as a list,
    // where a failed open throws.
    if (fs::is_directory(source, error)) {
        for (const auto& entry : fs::directory_iterator(source, error)) {
            const fs::path& file = entry.path();
            if (file.extension() != ".ini" || file.filename() == db::kDefinitionFileName) continue;
            if (!entry.is_regular_file(error)) continue;
            stores.push_back(store(file));
        }
        if (error) throw std::runtime_error("cannot list the definitions in " + source.string() + ": " + error.message());
    } else {
        std::ifstream list(source);
        if (!list) throw std::runtime_error("cannot read the store list " + source.string());
        for (std::string line; std::getline(list, line);) {
            line = trimmed(line);
            if (line.empty() || line[0] == '#') continue;
            fs::path file = line;
            // Relative entries start from the list's own folder, not the working directory:
            // "north.ini" in /srv/fleet.txt means /srv/north.ini.
            stores.push_back(store(file.is_absolute() ? file : source.parent_path() / file));
        }
    }
    // Brings equal names next to each other, which the neighbour comparison below depends on. Both
    // stores of a pair are marked, and this replaces any earlier problem with the name.
    std::sort(stores.begin(), stores.end(), [](const FleetStore& a, const FleetStore& b) { return a.name < b.name; });
    // Two definitions of one name would write each other's reports.
    for (size_t i = 1; i < stores.size(); ++i)
        if (stores[i].name == stores[i - 1].name)
            stores[i].problem = stores[i - 1].problem = "two definitions of the store \"" + stores[i].name + "\": " +
                                                        stores[i - 1].definition.string() + " and " +
                                                        stores[i].definition.string();
    if (stores.empty()) throw std::runtime_error(source.string() + " names no store definition (*.ini)");
    return stores;
}

} // namespace vornel::batch
