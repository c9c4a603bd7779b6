/*
 * Turns a folder of definitions or a list file into stores sorted by name. Each path goes through
 * store(), which derives the name and the settings path and keeps a reason why the store cannot
 * run as its problem instead of throwing, so one bad definition does not hide the others. Names
 * that occur twice are marked after sorting. A source that cannot be read or yields no store
 * throws.
 */
#include "batch/commands/FleetSource.h"

#include "batch/report/StoreName.h"
#include "batch/console/TerminalText.h"

#include "db/ConnectionDefinition.h"
#include "db/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::batch {
namespace {

namespace fs = std::filesystem;

// A list of a chain's stores is a few thousand lines at most.
constexpr std::uintmax_t kListLimit = 1024 * 1024;

// The name becomes part of report and log file names.
std::optional<std::string> nameProblem(const std::string& name) {
    // Its pages would be the fleet's own fleet-YYYYMMDD.html and .json.
    if (name == "fleet") return "\"fleet\" is the name of the fleet's own pages, not a store's; rename its definition";
    // Checked because a name with a slash, for one, would lead the report and log paths out of
    // their folder.
    if (isStoreName(name)) return std::nullopt;
    return "\"" + terminalText(name) + "\" is not a store name (letters, digits, . _ @ -)";
}

// Why the definition cannot be read as one, looked at without opening it; `shown` names it.
std::optional<std::string> definitionProblem(const fs::path& definition, const std::string& shown) {
    // Opening a FIFO could block until a writer comes, so the kind of file is asked of stat, which
    // follows links.
    struct stat status {};
    if (::stat(definition.c_str(), &status) != 0) {
        // Kept at once, because the lstat below may overwrite errno. That stat fails where lstat
        // finds a link shows a link whose target cannot be reached.
        const int error = errno;
        struct stat link {};
        if (::lstat(definition.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return shown + " is a link to nothing";
        return "cannot read " + shown + ": " + std::strerror(error);
    }
    if (S_ISDIR(status.st_mode)) return shown + " is a folder, not a definition file";
    if (!S_ISREG(status.st_mode)) return shown + " is no regular file (a FIFO or a device)";
    if (::access(definition.c_str(), R_OK) != 0) return "cannot read " + shown + ": " + std::strerror(errno);
    return std::nullopt;
}

// Also cuts "\r", so a list with Windows line ends gives usable paths. A line of blanks alone
// becomes empty.
std::string trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// The file name without its extension is the store's name: "sub/north.ini" gives "north", with
// "sub/north.conf" as its settings unless a settings folder is given.
FleetStore store(const fs::path& definition, const std::string& shown, const std::optional<fs::path>& settingsFolder) {
    FleetStore s;
    s.name = definition.stem().string();
    s.definition = definition;
    s.shown = shown;
    const std::string conf = s.name + ".conf";
    if (settingsFolder) {
        s.settings = *settingsFolder / conf;
        s.settingsShown = s.settings.string();
    } else {
        s.settings = definition.parent_path() / conf;
        s.settingsShown = fs::path(shown).replace_filename(conf).string();
    }
    s.problem = nameProblem(s.name);
    // Only one problem is kept, and a bad name comes before an unreadable file.
    if (!s.problem) s.problem = definitionProblem(definition, shown);
    return s;
}

} // namespace

std::vector<FleetStore> fleetStores(const fs::path& source, const std::optional<fs::path>& settingsFolder) {
    std::vector<FleetStore> stores;
    std::error_code error;
    // With an error code, a source that cannot be looked at counts as no folder and goes on to be
    // read as a list.
    if (fs::is_directory(source, error)) {
        for (const auto& entry : fs::directory_iterator(source, error)) {
            const fs::path& file = entry.path();
            // The extension is compared exactly, so "north.INI" is passed over.
            if (file.extension() != ".ini" || file.filename() == db::kDefinitionFileName) continue;
            stores.push_back(store(file, file.filename().string(), settingsFolder));
        }
        // A folder that cannot be opened gives an iterator already at its end, so the loop runs
        // zero times and the error shows only here.
        if (error) throw std::runtime_error("cannot list the definitions in " + source.string() + ": " + error.message());
    } else {
        std::istringstream list(db::readRegularFile(source, kListLimit, "store list"));
        for (std::string line; std::getline(list, line);) {
            line = trimmed(line);
            // "#" starts a comment only at the front of a line; after a path it belongs to the
            // path.
            if (line.empty() || line[0] == '#') continue;
            fs::path file = line;
            // `shown` stays the line as written, while the path to open is taken from the list's
            // folder unless it is absolute.
            stores.push_back(store(file.is_absolute() ? file : source.parent_path() / file, line, settingsFolder));
        }
    }
    // Sorting puts equal names side by side, which the comparison of neighbours below relies on.
    // Each store of such a pair gets the problem, so neither is run.
    std::sort(stores.begin(), stores.end(), [](const FleetStore& a, const FleetStore& b) { return a.name < b.name; });
    // Two definitions of one name would write each other's reports.
    for (size_t i = 1; i < stores.size(); ++i)
        if (stores[i].name == stores[i - 1].name)
            stores[i].problem = stores[i - 1].problem = "two definitions of the store \"" + stores[i].name + "\": " +
                                                        stores[i - 1].shown + " and " + stores[i].shown;
    if (stores.empty()) throw std::runtime_error(source.string() + " names no store definition (*.ini)");
    return stores;
}

} // namespace vornel::batch
