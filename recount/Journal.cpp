/*
 * Writes and reads the change journal, a text file with "# " header lines, a column line and one
 * CSV row per change. The JournalWriter constructor creates the file marked as not completed,
 * record appends and flushes each row, and complete goes back to overwrite the end time and the
 * completed mark in place. That works only while the header keeps its reserved widths. readJournal
 * undoes the same encoding, so a change to the format has to be made on both sides.
 */
#include "recount/Journal.h"

#include "db/TextCodec.h"
#include "recount/JournalFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vornel::recount {
namespace fs = std::filesystem;
namespace {

// readJournal compares this line exactly to find where the header ends, and expects nine fields
// per row to match it.
constexpr const char* kColumns =
    "table,product,warehouse,column,before,written,time,product_bytes,warehouse_bytes";
constexpr size_t kTimeWidth = 28; // 2025-03-01T14:05:09.123+0100

// Local time in the given format; `millis` adds the milliseconds and the UTC offset, as in
// ".123+0100".
std::string timeText(std::chrono::system_clock::time_point when, const char* format, bool millis) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &local);
    std::string text = buf;
    if (millis) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(ms));
        text += frac;
        std::strftime(buf, sizeof buf, "%z", &local);
        text += buf;
    }
    return text;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes above 0x7f give indexes from 0 to 15: 0xa4 becomes "a4".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    if (text.size() % 2) throw std::runtime_error("bad byte column \"" + text + "\"");
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// An id as UTF-8 for people, and its bytes when the UTF-8 does not give them back.
std::pair<std::string, std::string> idColumns(const std::string& big5) {
    std::string text = db::utf8FromBig5(big5);
    // Stays false both when the way back gives other bytes and when it throws; either way the hex
    // column then carries the id.
    bool survives = false;
    try {
        survives = db::big5FromUtf8(text) == big5;
    } catch (const db::EncodingError&) {
    }
    return {text, survives ? std::string() : hex(big5)};
}

// Only a text with a comma, quote or line break is quoted, with inner quotes doubled: a"b becomes
// "a""b".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// One CSV record starting at `line`; a quoted field may span lines.
std::vector<std::string> csvRecord(std::istream& in, std::string line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0;; ++i) {
        if (i == line.size()) {
            if (!quoted) break;
            std::string more;
            if (!std::getline(in, more)) throw std::runtime_error("journal ends inside a quoted field");
            // getline has removed the line break that belongs to the field, so it is put back.
            field += '\n';
            line = more;
            // The loop's ++i wraps this to 0, the start of the new line.
            i = static_cast<size_t>(-1);
            continue;
        }
        char c = line[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote; the second is skipped so
            // that it does not end the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here: "a,," gives three fields, the last two
    // empty.
    fields.push_back(field);
    return fields;
}

// Header texts stay on their line.
std::string oneLine(std::string text) {
    // A line break in a value would start a line without "# ", at which readJournal gives up on
    // the header.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

} // namespace

// A relative XDG_DATA_HOME is ignored. With HOME unset or empty as well, the path starts at the
// current directory.
fs::path defaultJournalFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return fs::path(data) / "vornel" / "journal";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "vornel" / "journal";
}

JournalSettings journalSettingsFromEnvironment(std::string frontEnd) {
    JournalSettings settings{defaultJournalFolder(), std::move(frontEnd), 90};
    if (const char* folder = std::getenv("VORNEL_JOURNAL_DIR"); folder && *folder)
        settings.folder = folder;
    if (const char* days = std::getenv("VORNEL_JOURNAL_DAYS"); days && *days) {
        char* end = nullptr;
        long value = std::strtol(days, &end, 10);
        // The whole text must be a number from 1 to 99999; "30d" or "0" leaves the 90 days in
        // place.
        if (*end == '\0' && value > 0 && value < 100000) settings.retentionDays = static_cast<int>(value);
    }
    return settings;
}

std::string journalTimeNow() {
    return timeText(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%S", true);
}

JournalWriter::JournalWriter(const JournalSettings& settings, JournalHeader header) {
    const fs::path folder = trustedJournalFolder(settings.folder);
    // Done before this run's own file exists.
    pruneJournals(folder, settings.retentionDays);

    auto now = std::chrono::system_clock::now();
    std::string stamp = timeText(now, "%Y%m%d-%H%M%S", false);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char frac[8];
    std::snprintf(frac, sizeof frac, "%03d", static_cast<int>(ms));
    stamp += frac;
    // The id reads like 20250301-140509123-4711: date, time with milliseconds, process id.
    stamp += "-" + std::to_string(::getpid());
    int fd = -1;
    // O_EXCL refuses a name already in use, so the next try adds "-2", then "-3". Any other error
    // ends the loop by throwing.
    for (int n = 1; fd < 0; ++n) {
        std::string id = n == 1 ? stamp : stamp + "-" + std::to_string(n);
        file_ = folder / (kFilePrefix + id + kFileSuffix);
        fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) fail("cannot create");
        if (fd >= 0) header.runId = id;
    }
    out_ = ::fdopen(fd, "w");
    if (!out_) {
        ::close(fd);
        fail("cannot open");
    }
    header.frontEnd = settings.frontEnd;
    if (header.started.empty()) header.started = timeText(now, "%Y-%m-%dT%H:%M:%S", true);

    std::string text = "# Vornel change journal\n";
    text += "# run: " + header.runId + "\n";
    text += "# started: " + header.started + "\n";
    text += "# ended: ";
    // The byte offset at which complete later writes; it equals the text length because the header
    // starts the file.
    endedAt_ = static_cast<long>(text.size());
    // The blanks hold room for the end time, and "no " has a trailing space so that "yes" fits
    // over it without touching the next line.
    text += std::string(kTimeWidth, ' ') + "\n# completed: no \n";
    text += "# front end: " + oneLine(header.frontEnd) + "\n";
    text += "# mode: " + oneLine(header.mode) + "\n";
    text += "# product: " + oneLine(header.product) + "\n";
    text += "# database: " + oneLine(header.database) + "\n";
    text += "# version: " + oneLine(header.version) + "\n";
    text += std::string(kColumns) + "\n";
    if (std::fputs(text.c_str(), out_) < 0 || std::fflush(out_) != 0) fail("cannot write");
}

JournalWriter::~JournalWriter() {
    if (out_) std::fclose(out_);
}

// Reads errno, so it belongs right after the call that failed.
void JournalWriter::fail(const std::string& what) const {
    throw std::runtime_error(what + " the journal " + file_.string() + ": " + std::strerror(errno));
}

void JournalWriter::record(const JournalEntry& e) {
    auto [product, productBytes] = idColumns(e.product);
    auto [warehouse, warehouseBytes] = idColumns(e.warehouse);
    // The fields follow the order of kColumns. A missing value and an empty text both become an
    // empty field, which readJournal takes as missing. The byte columns are hex or empty and need
    // no quoting.
    std::string line = csvField(e.table) + "," + csvField(product) + "," + csvField(warehouse) + "," +
                       csvField(e.column) + "," + csvField(e.before.value_or("")) + "," +
                       csvField(e.written.value_or("")) + "," + csvField(e.time) + "," +
                       productBytes + "," + warehouseBytes + "\n";
    // Flushed at once: the value is committed, so the journal must say so even if the
    // run dies next.
    if (std::fputs(line.c_str(), out_) < 0 || std::fflush(out_) != 0) fail("cannot write");
    ++rows_;
}

void JournalWriter::complete() {
    std::string ended = journalTimeNow();
    // Exactly the reserved width: a shorter text would leave the line break in the wrong place, a
    // longer one would overwrite what follows.
    ended.resize(kTimeWidth, ' ');
    ended += "\n# completed: yes";
    // Moves back to the end afterwards, so that a later row would not land on the header.
    if (std::fseek(out_, endedAt_, SEEK_SET) != 0 || std::fputs(ended.c_str(), out_) < 0 ||
        std::fseek(out_, 0, SEEK_END) != 0 || std::fflush(out_) != 0)
        fail("cannot complete");
}

Journal readJournal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the journal " + file.string());
    Journal journal;
    JournalHeader& h = journal.header;
    std::string line;
    bool columnsSeen = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!columnsSeen) {
            if (line == kColumns) {
                columnsSeen = true;
                continue;
            }
            // A line that is neither header nor column line stops the reading, and the check after
            // the loop then rejects the file.
            if (line.rfind("# ", 0) != 0) break;
            auto colon = line.find(": ");
            // The title line has no ": " and is passed over here.
            if (colon == std::string::npos) continue;
            std::string key = line.substr(2, colon - 2);
            std::string value = line.substr(colon + 2);
            // Removes the padding. For an all-blank value find_last_not_of gives npos, and npos +
            // 1 is 0, so the value becomes empty.
            value.erase(value.find_last_not_of(' ') + 1);
            if (key == "run") h.runId = value;
            else if (key == "started") h.started = value;
            else if (key == "ended") h.ended = value;
            else if (key == "completed") h.completed = value == "yes";
            else if (key == "front end") h.frontEnd = value;
            else if (key == "mode") h.mode = value;
            else if (key == "product") h.product = value;
            else if (key == "database") h.database = value;
            else if (key == "version") h.version = value;
            continue;
        }
        if (line.empty()) continue;
        // May read further lines from `in` when a quoted field contains line breaks.
        std::vector<std::string> f = csvRecord(in, line);
        // A run killed in the middle of a row leaves it short; it was not committed
        // knowingly, so it is not there.
        if (f.size() != 9) continue;
        JournalEntry e;
        e.table = f[0];
        // The hex bytes win when present, since they are written only for an id that its UTF-8
        // text cannot restore.
        e.product = f[7].empty() ? db::big5FromUtf8(f[1]) : unhex(f[7]);
        e.warehouse = f[8].empty() ? db::big5FromUtf8(f[2]) : unhex(f[8]);
        e.column = f[3];
        if (!f[4].empty()) e.before = f[4];
        if (!f[5].empty()) e.written = f[5];
        e.time = f[6];
        journal.entries.push_back(std::move(e));
    }
    if (!columnsSeen) throw std::runtime_error(file.string() + " is not a Vornel change journal");
    return journal;
}

} // namespace vornel::recount
