#pragma once

#include "batch/report/FleetResult.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::batch {

// One NAME=value of a settings file, as systemd's EnvironmentFile= reads it: the line
// its name starts on, the value unquoted and unescaped.
struct EnvironmentAssignment {
    std::string name, value;
    int line = 0;
};

// Every assignment of `text` in order, read as EnvironmentFile= reads it: blank lines,
// lines starting with # or ; and lines without "=" are passed over; blanks around the name
// and around an unquoted value are dropped; '...' takes everything verbatim, "..."
// everything but \" \\ \` \$ (unescaped), also over line ends; an unquoted value keeps the
// character after a backslash, and a backslash at the line's end joins the next line.
std::vector<EnvironmentAssignment> environmentAssignments(std::string_view text);

// A count a store's settings give: not given (the fleet's own applies), given empty (the
// store has none), or given.
struct CountSetting {
    bool given = false;
    std::optional<long long> count;
};

// A store's settings, from its NAME.conf as the single-store units read it.
struct StoreSettings {
    bool found = false; // the store has the file
    CountSetting maxChanges;  // VORNEL_MAX_CHANGES: the correction refuses (4) to change more values
    CountSetting notifyDrift; // VORNEL_NOTIFY_DRIFT: a check with more values differing is concerning
};

// The settings of `file`; none when there is no such file. It is read as a definition
// is: a regular file of at most 1 MiB. Only the two settings above are read, as
// EnvironmentFile= hands the units the rest, which they do not read; the last of a name
// wins. Throws std::runtime_error, naming the file (and the line), for a file that is
// there but is no regular file, cannot be read or is too large, and for a value that is
// not a count (0, 1, 2, ...).
StoreSettings readStoreSettings(const std::filesystem::path& file);

} // namespace vornel::batch
