#pragma once

#include "db/FirebirdHandles.h"

#include <optional>
#include <string>

namespace vornel::db {

// The Firebird server a connection reached, as its engine names itself, e.g.
// "LI-V5.0.4.1812 Firebird 5.0".
struct ServerVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    std::string text; // the server's own text; empty when it said none

    // "5.0.4", or "unknown" when the text held no version.
    std::string number() const;
    // "Firebird 5.0.4 (LI-V5.0.4.1812 Firebird 5.0)": for summaries and journal headers.
    std::string described() const;
    bool known() const { return major > 0; }
    bool atLeast(int wantMajor, int wantMinor) const {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    }
};

// The oldest server whose statements and types this program uses.
inline constexpr int kOldestMajor = 2;
inline constexpr int kOldestMinor = 5;

// Reads the version out of a server's text ("WI-V2.5.9.27139 Firebird 2.5"); nothing known
// when it holds no "V" followed by dotted numbers.
ServerVersion parseServerVersion(const std::string& text);

// Asks the server of `db` for its version (one round trip).
ServerVersion readServerVersion(Attachment& db);

// Throws DbError naming the version when the server is older than the oldest supported,
// or says no version at all.
void requireSupportedServer(const ServerVersion& version, const std::string& database);

} // namespace vornel::db
