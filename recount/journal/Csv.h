#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace vornel::recount::csv {

// CSV as the programs write and read it. A field is quoted when it holds a comma, a quote,
// CR or LF; a quote inside is doubled. Bytes are passed through as they are (Big5 ids
// too: none of their bytes is a comma, a quote or a line break).
//
// Line ends: the drift CSV is for spreadsheets and ends its lines with CRLF, as they
// expect; the change journal ends them with LF, as its readers (and its format's first
// line) always have. Both stay as they are, so each writer says which it wants. A reader
// takes either: a CR outside quotes is dropped.
enum class LineEnd { Lf, CrLf };

std::string field(const std::string& text);

// The fields as one record, without a line end.
std::string record(const std::vector<std::string>& fields);

// The fields as one line, with its line end.
std::string line(const std::vector<std::string>& fields, LineEnd end);

// A field always quoted: an empty one so that it reads as empty text, not as a field left
// out.
std::string quotedField(const std::string& text);

// The fields of one record's text (which may hold quoted line breaks); nothing when a
// quoted field is not closed. `quoted`, when given, says of each field whether it was.
std::optional<std::vector<std::string>> split(const std::string& text, std::vector<bool>* quoted = nullptr);

// Whether `text` ends inside a quoted field, so that its record goes on on the next line.
bool quoteOpen(const std::string& text);

// The longest record a reader takes, line breaks inside quotes included: far beyond any a
// run writes (an id is a few KB at most), so that a file that is no journal is refused
// after this much, not read whole into memory.
inline constexpr std::size_t kLongestRecord = std::size_t(1) << 20;

// A record longer than kLongestRecord.
struct RecordTooLong {};

// std::getline that reads at most `limit` bytes of a line: false at the end of the input,
// as std::getline; throws RecordTooLong when the line goes on past `limit`.
bool getLine(std::istream& in, std::string& line, std::size_t limit = kLongestRecord);

// Appends the next lines of `in` to `text`, the first line of a record, while a quoted
// field in it is open; the line breaks come back as LF. `cutOff` says whether the last
// line read ended without its line break (at the end of the input), for the first line
// on entry. Returns how many lines it took. Throws RecordTooLong past kLongestRecord.
std::size_t readRestOfRecord(std::istream& in, std::string& text, bool& cutOff);

} // namespace vornel::recount::csv
