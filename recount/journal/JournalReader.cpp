/*
 * Reads a change journal back in two stages. Constructing a JournalReader parses the header, then
 * runs RecordStream through the records, checking rows, counting those whose group has no commit
 * mark and noting a checkpoint every 1024 rows. The visiting methods reopen the file at a
 * checkpoint and parse the rows again, so the reader itself keeps no rows in memory. They rely on
 * the constructor's checks and on its row count, which also stops them before a cut-off last line.
 */
#include "recount/journal/Csv.h"
#include "recount/journal/Journal.h"
#include "recount/journal/JournalFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

namespace vornel::recount {
namespace fs = std::filesystem;
namespace {

// Rows between two checkpoints, and so the most that forEachNewestFirst holds in memory at a time.
constexpr size_t kRowsPerCheckpoint = 1024;

// At most 18 digits, so that std::stoull on the text can neither throw nor overflow.
bool digitsOnly(const std::string& text) {
    return !text.empty() && text.size() < 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One record of the file: a row (its fields), a commit mark, or a blank line.
struct Record {
    enum class Kind { Row, Mark, Blank } kind = Kind::Blank;
    std::vector<std::string> fields;
    std::vector<bool> quoted; // of each field
    // Stays 0 for a cut-off mark without a readable number; no row has group 0, so it matches
    // none.
    std::uint64_t group = 0; // of a mark
    size_t line = 0;         // its first line
    bool cutOff = false;     // the file ends inside it, without its line break
};

// Splits the journal into records from a given offset on. `line` is the number of lines before
// that offset, so a stream opened in the middle of the file still reports the file's own line
// numbers.
class RecordStream {
public:
    RecordStream(const fs::path& file, std::streamoff offset, size_t line) : in_(file, std::ios::binary), line_(line) {
        if (!in_) throw JournalError("cannot read the journal " + file.string() + ": " + std::strerror(errno));
        in_.seekg(offset);
    }

    // Between calls of next this is where the following record starts, which is what a checkpoint
    // stores.
    std::streamoff offset() { return in_.tellg(); }

    // False at the end of the file. A record that is not a row or a mark throws.
    bool next(Record& record) {
        std::string text;
        try {
            if (!csv::getLine(in_, text)) return false;
        } catch (const csv::RecordTooLong&) {
            // line_ still counts the lines before this one, hence the + 1.
            throw error(line_ + 1, tooLong());
        }
        record = Record{};
        record.line = ++line_;
        record.cutOff = in_.eof();
        // A lone carriage return is a blank line in a file with CRLF line ends.
        if (text.empty() || text == "\r") return true;
        if (text[0] == '#') {
            record.kind = Record::Kind::Mark;
            const std::string prefix = journal_format::kCommitMark;
            // "# committed: 7 TIME" gives the rest "7 TIME" and the group "7". Another # line
            // leaves both empty and so fails the digit check.
            std::string rest = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : "";
            std::string group = rest.substr(0, rest.find(' '));
            if (!digitsOnly(group)) {
                // A mark cut short may have lost its number; the caller decides by cutOff what to
                // do with it.
                if (record.cutOff) return true;
                throw error(record.line, "a line that is neither a row nor a commit mark");
            }
            record.group = std::stoull(group);
            return true;
        }
        // A quoted field may hold line breaks: the record goes on while a quote is open.
        try {
            // Adds the further lines the record spans, so that later records keep their right
            // numbers; record.line stays at the first.
            line_ += csv::readRestOfRecord(in_, text, record.cutOff);
        } catch (const csv::RecordTooLong&) {
            throw error(record.line, tooLong());
        }
        record.kind = Record::Kind::Row;
        auto fields = csv::split(text, &record.quoted);
        // A quote left open where the file ends is no error yet: the row goes out without fields,
        // and the constructor either drops it as cut off or, in a completed journal, refuses it
        // for its field count.
        if (!fields && !record.cutOff) throw error(record.line, journal_format::kQuoteNotClosed);
        if (fields) record.fields = std::move(*fields);
        return true;
    }

    static std::string tooLong() {
        return "a record longer than " + std::to_string(csv::kLongestRecord) + " bytes, which no run writes";
    }

    JournalError error(size_t line, const std::string& what) const {
        return JournalError("line " + std::to_string(line) + ": " + what);
    }

private:
    std::ifstream in_;
    size_t line_;
};

// Whether version `a` (dotted numbers) comes after `b`.
bool newerVersion(const std::string& a, const std::string& b) {
    // Compared number by number, 1.10 gives {1, 10} and comes after 1.9, which it would not as
    // text. An empty version gives no numbers and is newer than nothing.
    auto parts = [](const std::string& text) {
        std::vector<long> numbers;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('.', at);
            if (end == std::string::npos) end = text.size();
            const std::string part = text.substr(at, end - at);
            // A part that is no plain number, or has nine digits or more, counts as 0, which keeps
            // std::stol from throwing.
            numbers.push_back(!part.empty() && part.size() < 9 && std::all_of(part.begin(), part.end(), ::isdigit)
                                  ? std::stol(part)
                                  : 0);
            at = end + 1;
        }
        return numbers;
    };
    return parts(a) > parts(b);
}

// Takes one "# key: value" line, whose "# " the caller has checked. It is split at the first ": ",
// so a value may hold another. Lines without one, such as the journal's first, and unknown keys
// are passed over; a key given twice keeps its last value.
void readHeaderLine(JournalHeader& h, const std::string& line) {
    auto colon = line.find(": ");
    if (colon == std::string::npos) return;
    std::string key = line.substr(2, colon - 2);
    std::string value = line.substr(colon + 2);
    // A value of blanks only becomes empty: npos + 1 is 0.
    value.erase(value.find_last_not_of(' ') + 1);
    if (key == "run") h.runId = value;
    else if (key == "started") h.started = value;
    else if (key == "ended") h.ended = value;
    else if (key == "completed") h.completed = value == "yes";
    else if (key == "front end") h.frontEnd = value;
    else if (key == "mode") h.mode = value;
    else if (key == "product") h.product = value;
    else if (key == "store") h.store = value;
    else if (key == "database") h.database = value;
    else if (key == "database identity") h.databaseIdentity = value;
    else if (key == "server") h.server = value;
    else if (key == "version") h.version = value;
}

} // namespace

namespace {

// The header of the journal `in` reads, up to and with its columns line; says whether its
// rows carry groups. Throws JournalError when `file` is no journal.
bool readHeader(std::istream& in, const fs::path& file, JournalHeader& header, size_t& lineNumber) {
    std::string line;
    for (;;) {
        try {
            if (!csv::getLine(in, line)) break;
        } catch (const csv::RecordTooLong&) {
            break; // no journal's header has such a line
        }
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // lineNumber has to come in as 0, or the first line would go unchecked.
        if (lineNumber == 1 && line != kJournalFirstLine) break;
        // Returns with the stream just after this line, where the constructor takes the offset of
        // the first record.
        if (line == journal_format::kColumns || line == journal_format::kColumnsWithoutGroups)
            return line == journal_format::kColumns;
        if (line.rfind("# ", 0) != 0) break;
        readHeaderLine(header, line);
    }
    throw JournalError(file.string() + " is not a Vornel change journal");
}

std::ifstream openJournal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw JournalError("cannot read the journal " + file.string() + ": " + std::strerror(errno));
    return in;
}

} // namespace

// Stops at the columns line, so it neither checks the rows nor compares the version with this
// program's.
JournalHeader readJournalHeader(const fs::path& file) {
    std::ifstream in = openJournal(file);
    JournalHeader header;
    size_t lineNumber = 0;
    readHeader(in, file, header, lineNumber);
    return header;
}

JournalReader::JournalReader(fs::path file) : file_(std::move(file)) {
    std::ifstream in = openJournal(file_);
    size_t lineNumber = 0;
    grouped_ = readHeader(in, file_, header_, lineNumber);
    if (newerVersion(header_.version, VORNEL_VERSION))
        throw JournalError(file_.string() + " was written by version " + header_.version +
                           ", newer than this one (" + VORNEL_VERSION + "): its rows may mean what this one cannot tell");

    // Every row is read and checked once before anything is done with the journal.
    const size_t fields = grouped_ ? 10 : 9;
    std::map<std::uint64_t, size_t> unmarked; // group -> rows, until its mark
    RecordStream records(file_, in.tellg(), lineNumber);
    Record record;
    std::streamoff at = records.offset();
    try {
        while (records.next(record)) {
            // Only a journal not marked completed may end in a cut-off record; in a completed one
            // such a record goes through the checks below like the others.
            if (record.cutOff && record.kind != Record::Kind::Blank && !header_.completed) {
                // Every whole line ends with its line break: this one was being written
                // when the run died.
                cutOffLine_ = record.line;
                break;
            }
            if (record.kind == Record::Kind::Mark) {
                // The groups left in the map at the end are those without a recorded commit.
                unmarked.erase(record.group);
            } else if (record.kind == Record::Kind::Row) {
                if (record.fields.size() != fields)
                    throw records.error(record.line, std::to_string(record.fields.size()) +
                                                         " fields where a row has " + std::to_string(fields));
                try {
                    const JournalEntry entry = journal_format::entryFromFields(record.fields, record.quoted);
                    // Values before mean a row deleted, values written a row put back;
                    // entryFromFields lets through exactly one of the two.
                    if (entry.wholeRow()) ++(entry.before ? wholeRowsDeleted_ : wholeRowsPutBack_);
                } catch (const JournalError& e) {
                    throw records.error(record.line, e.what());
                }
                std::uint64_t group = 0;
                if (grouped_) {
                    // 0 is refused because readRows gives it to the rows of journals without
                    // groups.
                    if (!digitsOnly(record.fields[9]) || (group = std::stoull(record.fields[9])) == 0)
                        throw records.error(record.line, "group \"" + record.fields[9] + "\" is not a number");
                    ++unmarked[group];
                }
                // `at` is still the offset where this row begins, and record.line - 1 the number
                // of lines before it, as RecordStream expects them. Rows 0, 1024, 2048 and so on
                // get a checkpoint.
                if (rows_ % kRowsPerCheckpoint == 0) checkpoints_.push_back({at, record.line - 1, rows_});
                ++rows_;
            }
            // Moved on after marks and blank lines too, so that it is the next record's start
            // whatever came before.
            at = records.offset();
        }
    } catch (const JournalError& e) {
        throw JournalError(file_.string() + " " + e.what());
    }
    // Adds nothing for a journal without groups, whose rows never enter the map.
    for (const auto& [group, count] : unmarked) unmarkedRows_ += count;
}

// Visits `count` rows from the checkpoint on; marks and blank lines do not count. The number of
// fields and the group's digits are used unchecked here, as the constructor has checked them.
void JournalReader::readRows(const Checkpoint& from, size_t count,
                             const std::function<void(const JournalRow&)>& visit) const {
    RecordStream records(file_, from.offset, from.line);
    Record record;
    while (count > 0 && records.next(record)) {
        if (record.kind != Record::Kind::Row) continue;
        JournalRow row;
        row.entry = journal_format::entryFromFields(record.fields, record.quoted);
        row.group = grouped_ ? std::stoull(record.fields[9]) : 0;
        row.line = record.line;
        visit(row);
        --count;
    }
}

// The first checkpoint is the first row; a journal without rows has none, and nothing is visited.
void JournalReader::forEach(const std::function<void(const JournalRow&)>& visit) const {
    if (!checkpoints_.empty()) readRows(checkpoints_.front(), rows_, visit);
}

// Takes the checkpoints from last to first, reads each chunk forwards and visits it backwards.
// With 2500 rows the chunks start at rows 2048, 1024 and 0 and hold 452, 1024 and 1024 rows.
void JournalReader::forEachNewestFirst(const std::function<void(const JournalRow&)>& visit) const {
    for (size_t c = checkpoints_.size(); c-- > 0;) {
        const size_t count = (c + 1 < checkpoints_.size() ? checkpoints_[c + 1].row : rows_) - checkpoints_[c].row;
        std::vector<JournalRow> chunk;
        chunk.reserve(count);
        readRows(checkpoints_[c], count, [&](const JournalRow& row) { chunk.push_back(row); });
        for (auto it = chunk.rbegin(); it != chunk.rend(); ++it) visit(*it);
    }
}

// Holds all entries in memory and drops their groups and line numbers, so the result does not tell
// which rows lack a commit mark.
Journal readJournal(const fs::path& file) {
    JournalReader reader(file);
    Journal journal;
    journal.header = reader.header();
    reader.forEach([&](const JournalRow& row) { journal.entries.push_back(row.entry); });
    return journal;
}

} // namespace vornel::recount
