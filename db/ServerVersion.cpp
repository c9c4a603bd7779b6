/*
 * Asks an attached server for its Firebird version text, takes the numbers out of it and turns
 * away a server that is too old or names no version. readServerVersion walks the info answer and
 * hands the engine's string to parseServerVersion; requireSupportedServer judges the result. Text
 * without a usable version is no error while it is parsed: the numbers stay 0, known() is false,
 * and requireSupportedServer makes that a DbError.
 */
#include "db/ServerVersion.h"

#include "db/DbError.h"

#include <algorithm>
#include <cctype>

namespace vornel::db {
namespace {

// The number at `at`, moving past it; -1 when there is none.
int numberAt(const std::string& text, size_t& at) {
    // At most six digits are taken, so the value cannot exceed 999999 and overflow an int.
    size_t start = at;
    int value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 6)
        value = value * 10 + (text[at++] - '0');
    return at == start ? -1 : value;
}

// The strings of one isc_info_firebird_version answer: a count,
// then each string with its length. The first is the engine's own.
std::string firstVersionString(const char* item, const char* end) {
    if (end - item < 2) return {};
    // Both bytes are read as unsigned, or a length above 127 would turn negative and pass the
    // bounds check below.
    const int count = static_cast<unsigned char>(item[0]);
    const int length = static_cast<unsigned char>(item[1]);
    if (count < 1 || item + 2 + length > end) return {};
    return std::string(item + 2, static_cast<size_t>(length));
}

} // namespace

std::string ServerVersion::number() const {
    if (!known()) return "unknown";
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

std::string ServerVersion::described() const {
    std::string out = "Firebird " + number();
    if (!text.empty()) out += " (" + text + ")";
    return out;
}

ServerVersion parseServerVersion(const std::string& text) {
    ServerVersion version;
    version.text = text;
    // A V without number, dot, number after it is passed over for the next one. "LI-V5.0.4.1812
    // Firebird 5.0" gives 5, 0 and 4 at its first V; the 1812 is left unread.
    for (size_t v = text.find('V'); v != std::string::npos; v = text.find('V', v + 1)) {
        size_t at = v + 1;
        const int major = numberAt(text, at);
        if (major < 0 || at >= text.size() || text[at] != '.') continue;
        ++at;
        const int minor = numberAt(text, at);
        if (minor < 0) continue;
        int release = 0;
        if (at < text.size() && text[at] == '.') {
            ++at;
            // With no digit after the second dot numberAt gives -1, which becomes release 0.
            release = std::max(0, numberAt(text, at));
        }
        version.major = major;
        version.minor = minor;
        version.release = release;
        break;
    }
    return version;
}

ServerVersion readServerVersion(Attachment& db) {
    // Not isc_info_isc_version: it gives an InterBase-compatible number (6.3) on every
    // Firebird, which would pass for any version.
    const char items[] = {isc_info_firebird_version, isc_info_end};
    char answer[1024] = {};
    Status st;
    isc_database_info(st.get(), db.handle(), sizeof items, items, sizeof answer, answer);
    st.check();
    std::string firebird;
    const char* end = answer + sizeof answer;
    // Each item is a type byte, a two-byte length with the low byte first, then its data; other
    // types are stepped over by their length.
    for (const char* p = answer; p + 3 <= end && *p != isc_info_end && *p != isc_info_truncated;) {
        const char item = *p++;
        const int length = static_cast<int>(isc_vax_integer(p, 2));
        p += 2;
        // A length running past the buffer ends the walk, keeping what was found before it.
        if (length < 0 || p + length > end) break;
        if (item == isc_info_firebird_version) firebird = firstVersionString(p, p + length);
        p += length;
    }
    return parseServerVersion(firebird);
}

void requireSupportedServer(const ServerVersion& version, const std::string& database) {
    // An unknown version counts as 0.0, below 2.5, so it fails here too and gets its own message
    // below.
    if (version.atLeast(kOldestMajor, kOldestMinor)) return;
    const std::string oldest = std::to_string(kOldestMajor) + "." + std::to_string(kOldestMinor);
    if (!version.known())
        throw DbError("the server of " + database + " did not say which Firebird it is (" +
                      (version.text.empty() ? std::string("no version text") : "\"" + version.text + "\"") +
                      "); Vornel needs Firebird " + oldest + " or later");
    throw DbError("the server of " + database + " runs " + version.described() + ", older than Firebird " +
                  oldest + ", the oldest Vornel supports; nothing was written");
}

} // namespace vornel::db
