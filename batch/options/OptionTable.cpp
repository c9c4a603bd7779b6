/*
 * Holds the command line's options in one constant table and prints that table as the "Options:"
 * part of the help. Each entry carries a small function that checks the text given for its option
 * and stores the result in an Options object, so the parser only has to find the entry and call
 * apply. A value that cannot be used leaves apply as a UsageError. An entry sees one value at a
 * time, so rules between options are left to parseOptions, which runs after the whole line is
 * read.
 */
#include "batch/options/OptionTable.h"

#include "batch/report/Format.h"

#include <charconv>
#include <sstream>
#include <string_view>

namespace vornel::batch {
namespace {

// A whole number of at least `least`, for `name`.
long long count(const std::string& text, const std::string& name, long long least) {
    // The test asks whether a number came back, not whether it is nonzero, so a 0 would pass where
    // `least` is 0. With `least` 1, as --nights, --jobs and --store-seconds use it, "0", "4x" and
    // "" all end in the throw.
    if (auto n = wholeNumber(text, least)) return *n;
    throw UsageError(name + " needs a whole number of " + std::to_string(least) + " or more");
}

// A value that may not be empty ("--log=" is a mistake, not "no log").
const std::string& nonEmpty(const std::string& value, const char* what) {
    // Hands back the caller's own string, not a copy, so the result is good only as long as
    // `value` is. The table's functions assign it to a field at once.
    if (value.empty()) throw UsageError(what);
    return value;
}

// "K/N": at least K of the last N nights, 1 <= K <= N <= 3660.
Recurrence recurrence(std::string_view text) {
    // Converts one side of the slash, and only if the number fills it completely. from_chars skips
    // no blanks and takes no plus sign, so " 3" and "+3" fail. "3x" stops before its end, and a
    // number too large for int comes back with an error code.
    const auto number = [](std::string_view part, int& n) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        return !part.empty() && ec == std::errc() && end == part.data() + part.size();
    };
    // The first slash divides the text, so in "3/7/2" the second part is "7/2", which is not a
    // whole number and is refused.
    const size_t slash = text.find('/');
    int nights = 0, ofLast = 0;
    // The slash test must come first: without a slash, slash + 1 would wrap round to 0 and the
    // whole text would be read as the second number. "3/7" gives {3, 7}, while "7/3" fails nights
    // <= ofLast and "0/5" fails nights >= 1. A negative number does convert, and is stopped by the
    // same lower bound. Since nights may not exceed ofLast, the limit of 3660 holds for both.
    if (slash != std::string_view::npos && number(text.substr(0, slash), nights) &&
        number(text.substr(slash + 1), ofLast) && nights >= 1 && nights <= ofLast && ofLast <= 3660)
        return {nights, ofLast};
    throw UsageError("--recurring needs K/N, at least K of the last N nights (1 <= K <= N), as 3/7; not \"" +
                     std::string(text) + "\"");
}

// The names must match exactly, including case: "CSV" is refused. A name added here also belongs
// in the error text below and in the value list of the --format entry.
Format format(const std::string& name) {
    if (name == "text") return Format::Text;
    if (name == "csv") return Format::Csv;
    if (name == "csv-excel") return Format::CsvExcel;
    if (name == "json") return Format::Json;
    if (name == "html") return Format::Html;
    throw UsageError("unknown format \"" + name + "\" (text, csv, csv-excel, json or html)");
}

using V = OptionEntry::Value;

// In the order --help lists them.
constexpr OptionEntry kOptions[] = {
    {"check", 0, V::None, "", "report drift instead of correcting",
     [](Options& o, const std::string&) { o.check = true; }},
    {"correct", 0, V::None, "", "run the correction (the command correct)",
     [](Options& o, const std::string&) { o.correct = true; }},
    {"yes", 'y', V::None, "",
     "correct without asking; on a terminal a correction\n"
     "first shows what it would change (a fleet: its stores)\n"
     "and asks; units and pipes are never asked",
     [](Options& o, const std::string&) { o.yes = true; }},
    {"explain", 0, V::Required, "PRODUCT", "explain the balances of PRODUCT",
     [](Options& o, const std::string& v) { o.explain = nonEmpty(v, "--explain needs a product id"); }},
    {"warehouse", 0, V::Required, "W", "with --explain: warehouse W only",
     [](Options& o, const std::string& v) { o.warehouse = nonEmpty(v, "--warehouse needs a warehouse id"); }},
    {"format", 0, V::Required, "text|csv|csv-excel|json|html",
     "text: a readable table (default); csv: CSV, lines ending\n"
     "CRLF; csv-excel: the CSV starting with a UTF-8 byte-order\n"
     "mark, as Excel wants; json: JSON (schema_version 1, see the\n"
     "manual page), quantities as exact decimal strings; for a\n"
     "correction, json writes its result on standard output\n"
     "(the log lines then go to --log FILE only); html: the\n"
     "report page (with --check, --explain or --fleet; with\n"
     "--history, the overview of the stores, or with --store\n"
     "that store's charts per night and per warehouse)",
     [](Options& o, const std::string& v) {
         // The conversion comes first, so formatGiven is only ever set here to a spelling that was
         // accepted. parseOptions quotes it in its messages, where one check covers both csv and
         // csv-excel and the user should see the word they typed.
         o.format = format(v);
         o.formatGiven = v;
     }},
    {"report", 0, V::Required, "FILE", "also write the report to FILE (.html, .json or .csv)",
     [](Options& o, const std::string& v) {
         // Only asks whether the file name has a known form. The form itself is not stored, and
         // parseOptions works it out again from the name when it has to refuse CSV for --explain.
         if (!reportFormOf(v))
             throw UsageError("--report needs a file name ending .html, .json or .csv (not \"" + v + "\")");
         // Adds to a list where most options overwrite their field, so --report may be given
         // several times, for instance once for .html and once for .json.
         o.reports.push_back(v);
     }},
    {"connections", 0, V::Required, "FILE",
     "the connection definition file to use; by default the file\n"
     "named by the environment variable VORNEL_CONNECTIONS, else\n"
     "dbxconnections.ini beside the program, else\n"
     "/etc/vornel/dbxconnections.ini (section [Kestrune])",
     [](Options& o, const std::string& v) { o.connections = nonEmpty(v, "--connections needs a file name"); }},
    {"store", 0, V::Required, "NAME",
     "the store (letters, digits and . _ @ -): names a correction's\n"
     "journal; with --journals, --undo last and --history: that\n"
     "store's only",
     [](Options& o, const std::string& v) { o.store = nonEmpty(v, "--store needs a name"); }},
    {"journal-dir", 0, V::Required, "DIR", "the folder of the change journals",
     [](Options& o, const std::string& v) { o.journalDir = nonEmpty(v, "--journal-dir needs a folder"); }},
    {"undo", 0, V::Required, "JOURNAL",
     "undo the run that wrote JOURNAL (last: the store's last\n"
     "correction)",
     [](Options& o, const std::string& v) { o.undo = nonEmpty(v, "--undo needs a journal file"); }},
    {"force-database", 0, V::None, "",
     "with --undo: undo on the database the definition names even\n"
     "when the journal was made on another one",
     [](Options& o, const std::string&) { o.forceDatabase = true; }},
    {"force-journal-owner", 0, V::None, "",
     "with --undo: read a journal that another user owns or others\n"
     "may write",
     [](Options& o, const std::string&) { o.forceJournalOwner = true; }},
    {"journals", 0, V::None, "", "list the recent runs' journals",
     [](Options& o, const std::string&) { o.journals = true; }},
    {"history", 0, V::Required, "DIR", "the trend of the check reports in DIR",
     [](Options& o, const std::string& v) { o.history = nonEmpty(v, "--history needs a folder"); }},
    {"recurring", 0, V::Required, "K/N",
     "with --history: products differing in at least K of the\n"
     "last N nights count as drifting again and again (3/7)",
     [](Options& o, const std::string& v) { o.recurring = recurrence(v); }},
    {"nights", 0, V::Required, "N", "with --history: read each store's last N nights (default 90)",
     [](Options& o, const std::string& v) { o.nights = count(v, "--nights", 1); }},
    {"pages", 0, V::Required, "PAGES_DIR",
     "with --history: write the overview index.html and each\n"
     "store's page NAME-history.html into PAGES_DIR (with --store\n"
     "NAME: that store's page and the overview)",
     [](Options& o, const std::string& v) { o.pages = nonEmpty(v, "--pages needs a folder"); }},
    {"log", 0, V::Required, "FILE", "write the correction's log lines to FILE",
     [](Options& o, const std::string& v) { o.logFile = nonEmpty(v, "--log needs a file name"); }},
    {"verbose", 'v', V::None, "",
     "write the correction's log lines to standard output also when\n"
     "it is not a terminal",
     [](Options& o, const std::string&) { o.verbose = true; }},
    {"quiet", 'q', V::None, "", "no live progress line: stage lines only",
     [](Options& o, const std::string&) { o.quiet = true; }},
    {"max-changes", 0, V::Required, "N", "refuse a correction that would change more than N values",
     [](Options& o, const std::string& v) {
         // Zero is a real limit here, so the optional is stored as it is: parseOptions can then
         // tell "--max-changes 0" from the option not being given.
         const auto n = wholeNumber(v, 0);
         if (!n) throw UsageError("--max-changes needs a count of values, 0 or more");
         o.maxChanges = n;
     }},
    {"fleet", 0, V::Optional, "SOURCE",
     "every store of SOURCE (a folder of definitions, default\n"
     "/etc/vornel, or a list file)",
     [](Options& o, const std::string& v) {
         // The parser passes "" when no source follows, so "--fleet" and "--fleet=" both choose
         // the default. It may call this a second time with the word after "--fleet", and the
         // later call then replaces the default.
         o.fleet = v.empty() ? std::string(kDefaultFleetSource) : v;
     }},
    {"jobs", 0, V::Required, "N", "with --fleet: stores at a time (default 4)",
     [](Options& o, const std::string& v) { o.jobs = count(v, "--jobs", 1); }},
    {"store-seconds", 0, V::Required, "S", "with --fleet: a store's time limit (default 1800)",
     [](Options& o, const std::string& v) { o.storeSeconds = count(v, "--store-seconds", 1); }},
    {"report-dir", 0, V::Required, "DIR",
     "with --fleet: each store's page, JSON and log, and the\n"
     "index page",
     [](Options& o, const std::string& v) { o.reportDir = nonEmpty(v, "--report-dir needs a folder"); }},
    {"settings", 0, V::Required, "DIR",
     "with --fleet: each store's settings NAME.conf from DIR\n"
     "(default: beside its definition)",
     [](Options& o, const std::string& v) { o.settings = nonEmpty(v, "--settings needs a folder"); }},
    {"notify-drift", 0, V::Required, "N",
     "with --fleet --check: a store with more than N values\n"
     "differing is concerning (its own VORNEL_NOTIFY_DRIFT wins)",
     [](Options& o, const std::string& v) {
         // With 0, a single differing value is already more than N. As with --max-changes, the
         // optional keeps a given 0 apart from no option at all.
         const auto n = wholeNumber(v, 0);
         if (!n) throw UsageError("--notify-drift needs a count of values, 0 or more");
         o.notifyDrift = n;
     }},
    {"remove-objects", 0, V::None, "", "drop the views and the claim table Vornel left (the command)",
     [](Options& o, const std::string&) { o.removeObjects = true; }},
    {"help", 'h', V::None, "", "show this text", [](Options& o, const std::string&) { o.help = true; }},
    {"version", 0, V::None, "", "show the program's and the Firebird client library's version",
     [](Options& o, const std::string&) { o.version = true; }},
};

// Where a option's help starts: past the widest usual name, as GNU programs align it.
constexpr size_t kHelpColumn = 23;

} // namespace

// The span points at a constant with static lifetime, so callers may keep it and pointers into it.
// An entry's position also matters: readCommandLine derives getopt codes from it.
std::span<const OptionEntry> optionTable() { return kOptions; }

// Writes one block per entry: the option's spelling, padding up to kHelpColumn, then the help text
// with its further lines indented to the same column.
std::string optionsHelp() {
    std::ostringstream out;
    out << "Options:\n";
    for (const OptionEntry& option : kOptions) {
        std::string names = "  ";
        if (option.letter) names += std::string("-") + option.letter + ", ";
        names += std::string("--") + option.name;
        if (option.value == OptionEntry::Value::Required) names += std::string(" ") + option.valueName;
        if (option.value == OptionEntry::Value::Optional) names += std::string(" [") + option.valueName + "]";
        // At least one blank must separate the names from the help. "  --log FILE" has 12
        // characters and gets 11 blanks to reach column 23. "  --force-journal-owner" has 23,
        // leaving no room, so its help starts on a new line.
        out << names;
        // A long name gets its help on the next line.
        if (names.size() + 1 > kHelpColumn) out << '\n' << std::string(kHelpColumn, ' ');
        else out << std::string(kHelpColumn - names.size(), ' ');
        // The indent is added after each newline, so help texts in the table carry no leading
        // blanks of their own, and one ending in a newline would print an extra line of blanks.
        for (const char* c = option.help; *c; ++c) {
            out << *c;
            if (*c == '\n') out << std::string(kHelpColumn, ' ');
        }
        out << '\n';
    }
    // "--" has no table entry because getopt itself handles it, so its line is written by hand.
    // The 4 is the length of "  --", which leaves 19 blanks to the help column.
    out << "  --" << std::string(kHelpColumn - 4, ' ') << "ends the options (for a product id beginning with \"-\")\n";
    return out.str();
}

} // namespace vornel::batch
