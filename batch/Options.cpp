/*
 * Turns the words of a command line into a filled Options value, or throws UsageError with a
 * message. A first pass rewrites the words into a uniform list (long options in full, bundled
 * short ones apart, a leading command word as its option); a second walks that list and fills the
 * fields. Combinations of options are judged after the whole list is read, in a fixed order, so
 * the first rule broken decides the message. The option table steers the first pass and the
 * branches of parseOptions() the second; both must agree on which options take a value.
 */
#include "batch/Options.h"

#include "batch/FleetSource.h"
#include "batch/ReportFile.h"

#include <charconv>
#include <exception>
#include <string_view>

namespace vornel::batch {
namespace {

// "--name=value" or "--name value"; advances past a separate value.
std::string optionValue(const std::vector<std::string>& arguments, size_t& i,
                        const std::string& name) {
    const std::string& argument = arguments[i];
    // Callers have already matched the word against `name`, so it is the bare name or name=value.
    // "--log=" gives an empty string here; refusing that is left to the caller.
    if (argument.size() > name.size() && argument[name.size()] == '=')
        return argument.substr(name.size() + 1);
    if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
    // The next word is taken whatever it looks like, so "--log -x" gives "-x" as the file. i
    // refers to the caller's loop index: moving it here keeps the loop from reading the value
    // again as a word of its own.
    return arguments[++i];
}

// A whole number of at least `least`, for `name`.
long long count(const std::string& text, const std::string& name, long long least) {
    // The result is empty both for text that is no number and for a number below `least`, so one
    // message serves the two: "0" for --jobs gives "--jobs needs a whole number of 1 or more".
    if (auto n = wholeNumber(text, least)) return *n;
    throw UsageError(name + " needs a whole number of " + std::to_string(least) + " or more");
}

// Matches the bare name or name=value, not a longer option that begins the same: "--report-dir=D"
// is no --report, as the character behind the name is '-' and not '='. Abbreviations have been
// written out before this is called, so they need no test here.
bool isOption(const std::string& argument, const std::string& name) {
    return argument == name || argument.rfind(name + "=", 0) == 0;
}

// "K/N": at least K of the last N nights, 1 <= K <= N <= 3660.
Recurrence recurrence(std::string_view text) {
    // Reads the whole of `part` as a decimal int. from_chars skips no leading space, takes no plus
    // sign and reports overflow through ec, and `end` has to reach the end of the part, so " 7"
    // and "7x" fail. A minus sign does pass and is left to the range test below.
    const auto number = [](std::string_view part, int& n) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        return !part.empty() && ec == std::errc() && end == part.data() + part.size();
    };
    const size_t slash = text.find('/');
    int nights = 0, ofLast = 0;
    // The first slash divides the text: "3/7" gives 3 and 7, while "3/7/2" leaves "7/2" for the
    // second number, which stops at its slash and fails. "7/3" fails because nights may not exceed
    // ofLast; with nights at least 1, that same test keeps ofLast above zero.
    if (slash != std::string_view::npos && number(text.substr(0, slash), nights) &&
        number(text.substr(slash + 1), ofLast) && nights >= 1 && nights <= ofLast && ofLast <= 3660)
        return {nights, ofLast};
    throw UsageError("--recurring needs K/N, at least K of the last N nights (1 <= K <= N), as 3/7; not \"" +
                     std::string(text) + "\"");
}

} // namespace

// Returns the number if the whole text is one and it is not below `least`, otherwise nothing; bad
// text does not make it throw. It stands between two unnamed namespaces, not in one, so other
// files can call it. `least` must be greater than the smallest long long, since one is subtracted
// from it.
std::optional<long long> wholeNumber(const std::string& text, long long least) {
    size_t used = 0;
    // Starting one below the limit makes a failed conversion look like a number that is too small:
    // when stoll throws, for text without digits or a value beyond long long, n keeps this value
    // and the test below refuses it.
    long long n = least - 1;
    try {
        n = std::stoll(text, &used);
    } catch (const std::exception&) {
    }
    // `used` is the number of characters stoll read, so "12x" has 2 against a size of 3 and is
    // refused. stoll skips leading white space and takes a sign, counting both, so " 5" and "+5"
    // pass as 5, while "5 " does not.
    if (text.empty() || used != text.size() || n < least) return std::nullopt;
    return n;
}

namespace {

// Every long option, and whether it takes a value (--fleet may take one): the table the
// command line is read against, for its words, abbreviations and values.
struct LongOption {
    // Held with its leading dashes, since it is compared with the word as typed.
    const char* name;
    // True makes normalised() copy the following word unchanged as the value. For --fleet it is
    // false because the source is optional: the word behind it goes through as an ordinary word,
    // and parseOptions() decides whether it is the source.
    bool value;
};
// fullLongOption() reads the table from the top and stops at an exact match, or at the second
// entry that merely begins with the typed word. An option must therefore not stand behind two
// longer ones that begin with its own name; "--store" stands behind one, "--store-seconds", and is
// still reached. A new option needs an entry here and a branch in parseOptions().
constexpr LongOption kLongOptions[] = {
    {"--help", false},           {"--version", false},          {"--verbose", false},
    {"--quiet", false},          {"--log", true},               {"--max-changes", true},
    {"--check", false},          {"--correct", false},          {"--remove-objects", false},
    {"--format", true},          {"--connections", true},       {"--journal-dir", true},
    {"--undo", true},            {"--report", true},            {"--fleet", false},
    {"--jobs", true},            {"--store-seconds", true},     {"--report-dir", true},
    {"--explain", true},         {"--warehouse", true},         {"--force-database", false},
    {"--force-journal-owner", false}, {"--journals", false},    {"--history", true},
    {"--store", true},           {"--recurring", true},
};
// normalised() puts "--" in front of a matching word, so each entry has to be the name of a long
// option that parseOptions() knows. The words are compared whole: unlike the options, they cannot
// be abbreviated.
constexpr const char* kCommands[] = {"check",   "correct", "undo",  "journals",
                                     "explain", "history", "fleet", "remove-objects"};

// The long option `argument` names, in full: itself, or the one option it is an
// unambiguous beginning of ("--conn=FILE" is "--connections=FILE"), as GNU programs read
// them.
std::string fullLongOption(const std::string& argument) {
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    // `rest` keeps the '=' itself, so that joining it to the full name gives "--connections" +
    // "=FILE". Without an '=' the line above has taken the whole word as the name and nothing is
    // left over.
    const std::string rest = equals == std::string::npos ? "" : argument.substr(equals);
    const LongOption* found = nullptr;
    for (const LongOption& option : kLongOptions) {
        // An exact name wins over longer ones that begin with it: "--report" is not ambiguous with
        // "--report-dir".
        if (name == option.name) return argument;
        // substr stops at the end of a shorter option name, so a typed word longer than the option
        // does not match it.
        if (std::string_view(option.name).substr(0, name.size()) == name) {
            // "--ver" fits --version and then --verbose, so it is refused with both names;
            // "--verb" fits --verbose alone and is completed.
            if (found) throw UsageError("option " + name + " is ambiguous (" + found->name + ", " + option.name + ")");
            found = &option;
        }
    }
    // A word that fits nothing is passed on as typed, so that parseOptions() reports it in the
    // user's own spelling.
    return found ? found->name + rest : argument;
}

// Expects a full name without '=', which the caller has checked. An unknown name counts as taking
// no value, so the word behind it is then read on its own.
bool takesValue(const std::string& name) {
    for (const LongOption& option : kLongOptions)
        if (name == option.name) return option.value;
    return false;
}

// The command line as the options are read: abbreviated long options in full, bundled
// short ones apart ("-qv" is "-q -v"), and the first word that is neither an option nor
// an option's value, when it names a command, as its option (`check` is --check, `undo
// FILE` is --undo FILE), so that scripts written with the options keep working.
std::vector<std::string> normalised(const std::vector<std::string>& given) {
    std::vector<std::string> arguments;
    // commandSeen means that the first plain word has gone by, whether or not it was a command.
    bool commandSeen = false, optionsEnded = false;
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& argument = given[i];
        // Plain words are those without a leading dash, the empty word, "-" alone and, after "--",
        // whatever follows. The empty word is passed on for parseOptions() to refuse. That
        // function repeats this test, so the two have to change together.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            bool command = false;
            if (!commandSeen && !optionsEnded)
                for (const char* name : kCommands)
                    if (argument == name) command = true;
            // Set for a first plain word of either kind, so that later ones stay as they are:
            // "explain check" becomes "--explain check", with "check" as the product id, and in
            // "P1 check" the second word counts as a second product id, which parseOptions()
            // refuses.
            commandSeen = true;
            arguments.push_back(command ? "--" + argument : argument);
        } else if (argument == "--") {
            optionsEnded = true;
            arguments.push_back(argument);
        } else if (argument.rfind("--", 0) == 0) {
            const std::string full = fullLongOption(argument);
            arguments.push_back(full);
            // The value goes over unread, so that it is neither taken for a command nor split:
            // "--store check" keeps "check" as the store's name and leaves commandSeen as it was.
            // With an '=' the value is already part of the word. When no word follows, nothing is
            // added here and optionValue() reports the missing value later.
            if (full.find('=') == std::string::npos && takesValue(full) && i + 1 < given.size())
                arguments.push_back(given[++i]);
        } else {
            // Each letter becomes an option of its own, known or not: "-qx" gives "-q" and "-x",
            // and parseOptions() refuses the second. This splitting leaves no room for a short
            // option with a value attached.
            for (size_t c = 1; c < argument.size(); ++c) arguments.push_back(std::string("-") + argument[c]);
        }
    }
    return arguments;
}

} // namespace

// Fills the fields from left to right. A repeated option overwrites its earlier value, except that
// --report collects its files and a second product id is refused. --help and --version are plain
// flags here: the other words and their combinations are still checked, so an unknown option
// beside --help throws.
Options parseOptions(const std::vector<std::string>& given) {
    const std::vector<std::string> arguments = normalised(given);
    Options options;
    std::string formatGiven; // as given, for the message
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The same test as in normalised(). A leading command word has become an option by now,
        // and words that are values were consumed by their option's branch, so a plain word that
        // gets here is the product id.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (argument.empty()) throw UsageError("the product id is empty");
            if (options.product) throw UsageError("more than one product id given");
            options.product = argument;
        } else if (argument == "--") {
            // From here on a word with a leading dash is a product id too: "correct -- -P1"
            // corrects the product "-P1".
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--verbose" || argument == "-v") {
            options.verbose = true;
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if (isOption(argument, "--log")) {
            std::string file = optionValue(arguments, i, "--log");
            // Empty comes from "--log=" or from an empty word behind --log. The same test follows
            // for other files, folders and ids.
            if (file.empty()) throw UsageError("--log needs a file name");
            options.logFile = file;
        } else if (isOption(argument, "--max-changes")) {
            // Zero is a valid limit and differs from no limit, since the optional stays empty
            // unless the option is given. The combination rules below therefore see "--max-changes
            // 0" as given.
            const auto n = wholeNumber(optionValue(arguments, i, "--max-changes"), 0);
            if (!n) throw UsageError("--max-changes needs a count of values, 0 or more");
            options.maxChanges = n;
        } else if (argument == "--check") {
            options.check = true;
        } else if (argument == "--correct") {
            options.correct = true;
        } else if (argument == "--remove-objects") {
            options.removeObjects = true;
        } else if (isOption(argument, "--format")) {
            // The format is compared whole and with its case: unlike an option's name it cannot be
            // abbreviated, and "CSV" is refused.
            std::string format = optionValue(arguments, i, "--format");
            if (format == "text") options.format = Format::Text;
            else if (format == "csv") options.format = Format::Csv;
            else if (format == "csv-excel") options.format = Format::CsvExcel;
            else if (format == "json") options.format = Format::Json;
            else if (format == "html") options.format = Format::Html;
            else throw UsageError("unknown format \"" + format + "\" (text, csv, csv-excel, json or html)");
            formatGiven = format;
        } else if (isOption(argument, "--connections")) {
            std::string file = optionValue(arguments, i, "--connections");
            if (file.empty()) throw UsageError("--connections needs a file name");
            options.connections = file;
        } else if (isOption(argument, "--journal-dir")) {
            std::string folder = optionValue(arguments, i, "--journal-dir");
            if (folder.empty()) throw UsageError("--journal-dir needs a folder");
            options.journalDir = folder;
        } else if (isOption(argument, "--undo")) {
            std::string file = optionValue(arguments, i, "--undo");
            // The word "last" passes like a file name; it is not told apart here.
            if (file.empty()) throw UsageError("--undo needs a journal file");
            options.undo = file;
        } else if (isOption(argument, "--report")) {
            std::string file = optionValue(arguments, i, "--report");
            // The ending decides the form, so another ending is refused before any work starts.
            // The rule on --explain further down relies on this: each name in the list has a form.
            if (!reportFormOf(file))
                throw UsageError("--report needs a file name ending .html, .json or .csv (not \"" + file + "\")");
            options.reports.push_back(file);
        } else if (argument == "--fleet" || argument.rfind("--fleet=", 0) == 0) {
            // The units' folder unless a source follows.
            if (argument == "--fleet")
                options.fleet = i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1][0] != '-'
                                    ? arguments[++i]
                                    : std::string(kDefaultFleetSource);
            else options.fleet = optionValue(arguments, i, "--fleet");
            // Empty comes from "--fleet=", since a separate word is taken as the source only when
            // it is not empty and has no leading dash. The source has to stand directly behind: in
            // "fleet --check DIR" the default source is used and DIR becomes the product id. A
            // source that begins with a dash needs the form --fleet=SOURCE.
            if (options.fleet->empty()) throw UsageError("--fleet needs a folder of definitions or a list file");
        } else if (isOption(argument, "--jobs")) {
            options.jobs = count(optionValue(arguments, i, "--jobs"), "--jobs", 1);
        } else if (isOption(argument, "--store-seconds")) {
            options.storeSeconds = count(optionValue(arguments, i, "--store-seconds"), "--store-seconds", 1);
        } else if (isOption(argument, "--report-dir")) {
            std::string folder = optionValue(arguments, i, "--report-dir");
            if (folder.empty()) throw UsageError("--report-dir needs a folder");
            options.reportDir = folder;
        } else if (isOption(argument, "--explain")) {
            std::string product = optionValue(arguments, i, "--explain");
            if (product.empty()) throw UsageError("--explain needs a product id");
            options.explain = product;
        } else if (isOption(argument, "--warehouse")) {
            std::string warehouse = optionValue(arguments, i, "--warehouse");
            if (warehouse.empty()) throw UsageError("--warehouse needs a warehouse id");
            options.warehouse = warehouse;
        } else if (argument == "--force-database") {
            options.forceDatabase = true;
        } else if (argument == "--force-journal-owner") {
            options.forceJournalOwner = true;
        } else if (argument == "--journals") {
            options.journals = true;
        } else if (isOption(argument, "--history")) {
            std::string folder = optionValue(arguments, i, "--history");
            if (folder.empty()) throw UsageError("--history needs a folder");
            options.history = folder;
        } else if (isOption(argument, "--store")) {
            std::string store = optionValue(arguments, i, "--store");
            if (store.empty()) throw UsageError("--store needs a name");
            options.store = store;
        } else if (isOption(argument, "--recurring")) {
            // An empty value needs no test of its own here, as recurrence() finds no slash in it
            // and throws.
            options.recurring = recurrence(optionValue(arguments, i, "--recurring"));
        } else {
            // A flag given with a value, as "--check=yes", also ends here: flags are compared
            // whole, and the form with '=' matches only for options that take a value.
            throw UsageError("unknown option " + argument);
        }
    }
    // From here on the fields are complete and their combinations are judged. --correct and
    // --remove-objects beside --history are not tested in this branch; they fail at their own
    // rules further down.
    if (options.history) {
        if (options.check || options.undo || options.journals || options.fleet || options.explain || options.product)
            throw UsageError("--history takes no other command");
        if (!options.reports.empty()) throw UsageError("--history writes to standard output, not --report");
    } else if (options.recurring) {
        // This branch and the next are reached only without --history, which is why --store beside
        // --history passes.
        throw UsageError("--recurring goes with --history");
    } else if (options.store && (options.fleet || options.removeObjects)) {
        throw UsageError("--fleet names each store by its definition, not --store");
    }
    // Applies whichever command uses the name. A correction puts it into its journal's file name
    // (vornel-STORE-...), where a character such as '/' would change the path.
    if (options.store && !isStoreName(*options.store))
        throw UsageError("--store needs a name of letters, digits and . _ @ - (not \"" + *options.store + "\")");
    const bool csv = options.format == Format::Csv || options.format == Format::CsvExcel;
    // With --undo, --check asks for a listing of what the undo would do and not for the drift
    // check, so it does not open the check's formats: "undo J --check --format csv" is refused.
    const bool checks = options.check && !options.undo;
    // --fleet lets both CSV forms past this rule; its own block below then refuses csv-excel.
    if (csv && !checks && !options.fleet) throw UsageError("--format " + formatGiven + " goes with --check");
    if (options.format == Format::Html && !checks && !options.explain && !options.fleet && !options.history)
        throw UsageError("--format html goes with --check, --explain or --fleet (a correction writes its page "
                         "with --report FILE.html)");
    // --history has refused --report above, and --fleet and remove-objects do so below, which
    // leaves a check, an explanation or a single correction.
    if (!options.reports.empty() && (options.undo || options.journals))
        throw UsageError("--report goes with --check, --explain or a correction");
    // Each file is tested, since --report may be given more than once: "--report a.html --report
    // b.csv" with --explain fails on the second.
    for (const auto& file : options.reports)
        if (options.explain && reportFormOf(file) == ReportForm::Csv)
            throw UsageError("--explain writes its report as .html or .json, not CSV");
    // A fleet run is a check, an explanation or, with neither option, a correction of the stores.
    // Options that name one connection file, one log or one report are refused, because each store
    // brings its own.
    if (options.fleet) {
        if (options.undo || options.journals) throw UsageError("--fleet goes with --check, --explain or a correction");
        if (options.connections) throw UsageError("--fleet takes its definitions from its source, not --connections");
        if (!options.reports.empty()) throw UsageError("--fleet writes each store's report into --report-dir, not --report");
        if (options.logFile || options.verbose) throw UsageError("--fleet keeps each store's log lines in --report-dir");
        if (options.format == Format::CsvExcel) throw UsageError("--fleet writes its summary as text, csv, json or html");
    } else if (options.jobs || options.storeSeconds || options.reportDir) {
        // Refused and not ignored, so that a forgotten --fleet shows at once instead of giving a
        // single run without the limits asked for.
        throw UsageError("--jobs, --store-seconds and --report-dir go with --fleet");
    }
    if (options.undo && options.product) throw UsageError("--undo takes no product id");
    // Both force options lift a condition that belongs to undo, on the database or on the
    // journal's owner, so beside another command they would have nothing to act on.
    if (options.forceDatabase && !options.undo) throw UsageError("--force-database goes with --undo");
    if (options.forceJournalOwner && !options.undo) throw UsageError("--force-journal-owner goes with --undo");
    if (options.undo && options.journals) throw UsageError("--undo and --journals do not go together");
    // --explain beside --journals is left to the next rule, and --correct to the one near the end.
    if (options.journals && (options.check || options.product))
        throw UsageError("--journals takes no other command");
    // The id to explain is the option's own value, held in options.explain, so one in
    // options.product is a second: "explain P1 P2" fails here.
    if (options.explain && (options.check || options.undo || options.journals || options.product))
        throw UsageError("--explain takes its product id and no other command");
    if (options.warehouse && !options.explain) throw UsageError("--warehouse goes with --explain");
    if (options.removeObjects) {
        // --check is missing from this list on purpose of the command: it turns the removal into a
        // listing. --store beside it has been refused further up.
        if (options.undo || options.journals || options.explain || options.history || options.fleet || options.correct ||
            options.product || !options.reports.empty() || options.format != Format::Text)
            throw UsageError("remove-objects takes --connections and --check alone");
        // Leaves before `correction` is worked out, which does not look at removeObjects: a plain
        // remove-objects would count as a correction without --correct and be refused with "no
        // command given". A rule that is to hold for this command too has to stand above this
        // line.
        return options;
    }
    // True when none of the commands that exclude a correction is given, so also for an empty
    // command line, for --help and for --fleet without --check or --explain. It tells what the run
    // would be, not that it was asked for; the next test demands --correct for that.
    const bool correction =
        !options.check && !options.undo && !options.journals && !options.explain && !options.history;
    // A command that writes is asked for by name: trying the program to see what it does
    // changes nothing. A fleet's source names its stores as --connections does.
    if (correction && !options.correct && !options.fleet && !options.help && !options.version)
        throw UsageError("no command given: say what to do (check, correct, undo, journals, explain, history, "
                         "fleet, remove-objects); a correction is run only as \"vornel-batch correct\"");
    // Catches "correct --check" and "history DIR --correct" alike. Beside --fleet, --correct is
    // allowed but not needed.
    if (options.correct && !correction) throw UsageError("correct takes no other command");
    // A fleet that corrects counts as a correction as well, so it may carry the limit.
    if (options.maxChanges && !correction) throw UsageError("--max-changes goes with a correction");
    // --fleet has refused both options in its own block, so what passes here with either of them
    // is a correction of one store.
    if ((options.logFile || options.verbose) && !correction)
        throw UsageError("--log and --verbose go with a correction");
    // The two send the same log lines to different places, a file and standard output.
    if (options.logFile && options.verbose) throw UsageError("--log and --verbose do not go together");
    // Standard output holds the JSON alone.
    if (options.verbose && options.format == Format::Json)
        throw UsageError("--verbose and --format json do not go together (use --log FILE)");
    return options;
}

// Returns one fixed text in which nothing is computed. Commands, options and defaults, such as the
// 3/7 of --recurring, are written out in prose, so a change to the option table, to a branch of
// parseOptions() or to a default shows here only when the text is edited as well.
std::string helpText() {
    // In a raw literal quotes and line breaks stand as typed, and the first closing parenthesis
    // directly followed by a double quote ends it, so the text must not contain that pair; the
    // reverse order, a quote and then the parenthesis, does not end it. The usage starts right
    // behind the opening parenthesis so that no blank line comes first, and the last line break
    // ends the output.
    return R"(Usage: vornel-batch correct [--connections FILE] [--log FILE | --verbose] [--quiet]
                    [--max-changes N] [--format text|json] [--report FILE]... [PRODUCT]
       vornel-batch check [--format text|csv|csv-excel|json|html] [--report FILE]...
                    [--quiet] [--connections FILE] [PRODUCT]
       vornel-batch undo JOURNAL [--check] [--force-database] [--force-journal-owner]
                    [--store NAME] [--connections FILE] [--journal-dir DIR] [--format text|json]
       vornel-batch journals [--store NAME] [--journal-dir DIR] [--format text|json]
       vornel-batch explain PRODUCT [--warehouse W] [--format text|json|html]
                    [--connections FILE]
       vornel-batch fleet [SOURCE] [--check | --explain PRODUCT] [--jobs N] [--store-seconds S]
                    [--report-dir DIR] [--max-changes N] [--format text|csv|json|html]
       vornel-batch history DIR [--store NAME] [--recurring K/N] [--format text|json|html]
       vornel-batch remove-objects [--check] [--connections FILE]
       vornel-batch --help | --version

Each command word also goes as an option, as scripts may give it: --check, --correct,
--undo JOURNAL, --journals, --explain PRODUCT, --history DIR, --fleet [SOURCE]. Without a
command the program changes nothing: it says so and exits with 2.

With correct: runs the full stock correction, as the window's on-hand button does:
deletes scrap lines without a product, corrects the lent quantities, recounts the on-hand
quantity of every warehouse (ids containing "/" are not recounted) and rebuilds the
product totals. With PRODUCT, corrects that one product as "vornel PRODUCT -a" does.
Every statement, or short group of writes, commits on its own; a failed run leaves what
it already wrote, and running it again rebuilds the values.
  The log lines (one per product and warehouse, in UTF-8) go to standard output when it
is a terminal or --verbose is given, to FILE with --log FILE, and nowhere otherwise: a
run nobody watches writes its stage lines and summary only. Progress goes to standard
error: a live line (percentage, warehouse, rows, time left) redrawn at most ten times a
second when it is a terminal, plain stage lines otherwise, with TERM=dumb or with
--quiet. Every run ends with one summary line on standard error: the values changed
per table, the scrap lines deleted, the warehouses recounted, the seconds taken and
the journal. When standard error is the systemd journal (JOURNAL_STREAM), each line
starts with its priority: <3> errors, <4> warnings and drift, <6> the rest.
  With --max-changes N, the correction first counts, as --check does, the values it
would change, and when there are more than N it changes nothing and exits with 4.
  An unknown PRODUCT changes nothing and exits with 2 (with --check too: a typo never
reads as "none differ"). The program warns when the definition file may be read by
group or others: it holds the password.
  A write that meets a row a till holds runs again; a busy row delays the run for up to
VORNEL_CONFLICT_SECONDS seconds (default 120) before the run fails on it.

  Every value the correction changes is recorded, with the value before and the value
written, in a change journal: a CSV file per run in the journal folder, named by the
run's store and start time (vornel-STORE-YYYYMMDD-HHMMSSmmm-PID.csv; the store is
--store, else the definition file's stem, else, for dbxconnections.ini, its database
file's; without one the name has none). Each group of writes is on disk in the journal
before it commits, so a run that dies leaves every value it changed in its journal. The
scrap lines it deletes are recorded whole. The folder is VORNEL_JOURNAL_DIR, else
$XDG_DATA_HOME/vornel/journal, else ~/.local/share/vornel/journal (with neither set, as
under a unit, a run refuses to guess one); journals older than VORNEL_JOURNAL_DAYS days
(default 90) are removed when a run starts. Standard error names the run's journal.

With --undo JOURNAL: puts back each value of the journal, newest first, where the
column still holds what the run wrote; a value that moved since (a posting, a later
run) is left alone and listed; deleted scrap lines come back where no line with the same
key is there. The journal is read whole first: a malformed line fails the undo before
anything is written. An undo runs only on the database the journal was made on (the
definition's Database and the server's creation time of the database), unless
--force-database is given, and never while a correction runs. The undo writes a journal
of its own. With --check it only lists what it would restore and what it would skip.
The summary line (values restored and skipped, scrap lines put back, counted as the
correction's summary counts them) goes to standard error. With JOURNAL last, the undo
takes the newest journal of a correction of the store (--store, else the definition's)
from the folders --journals lists; exit status 2 when there is none.

With remove-objects: lists what Vornel left in the database, its recount views (those
carrying its stamp; a view of the same name another program made stays) and its claim
table VORNEL_CLAIM, then drops them, claiming the database while it drops the views: it
is refused while a correction, an undo or another removal runs. With --check it only
lists them. The next correction makes its views again.

With --journals: lists the journals of the folder, newest first: start time, store,
database, mode, values changed, scrap lines deleted (apart from the values), whether the
run completed, file; with --store NAME, that store's only. Unless a folder is named, the
units' folder /var/lib/vornel/journal is listed too when this user may read it (root).

With --history DIR: reads the check reports NAME-YYYYMMDD.json in DIR (as the nightly
check unit keeps them; other files are passed over) and shows the trend, each store NAME
apart: per night the values differing and the sum of their differences' magnitudes
(exact, three decimals), in total and per warehouse, and the products that drift again
and again, in at least K of the last N nights that have a report (--recurring K/N,
default 3/7). The night is the date in the file name. A report that cannot be counted
(not JSON, not a check of the whole store, a newer schema_version) is named on standard
error and skipped, never counted as a night without drift. --store NAME shows that store
alone (exit status 2 when DIR has no report of it). Nothing is read from the database.

With --check: writes nothing and creates no view. In one read-only transaction it
recomputes what a correction would write (per-warehouse on-hand and lent quantities,
product totals, standard costs of products costed from their bill of materials) and
lists every stored value that differs: product, warehouse (or the product master),
column, stored value, recomputed value, difference. A summary line counts the rows
compared and the rows that differ, on standard error. With PRODUCT, checks what
correcting that product would change.

With --explain PRODUCT: writes nothing and creates no view. In one read-only transaction
it shows why each balance of the product is what it is: for every recounted warehouse
(or only W, with --warehouse W) each movement source of the on-hand recount (the opening
balance and every document kind, with its flag, table and columns): its line count,
signed quantity and latest document date; the pass's total, what a correction writes
(rounded to three decimals) and the stored NOW_QTY; the same for the lent quantity
(LEND_QTY). Then the product master's NOW_QTY, BEFORE_QTY, LEND_QTY and STD_COST,
stored and as the roll-ups make them, and where each comes from. The figures are the
drift check's. A W that is not listed in STOCK_ITEM, or whose id contains "/", exits
with 2.

Report pages: --format html (with --check) writes one self-contained HTML page: the
database, time, version and totals, bar charts of the drift per warehouse (with the
names of STOCK_ITEM), the 20 products with the largest absolute difference (with the
names of PRODUCT) and every value in a table that sorts by the column clicked. Labels
are in Traditional Chinese with the English beside them. The page loads nothing from
anywhere and prints on A4. --report FILE also writes the report to FILE, in the form
its name ends with (.html, .json or .csv), from the same run; it may be given more
than once. For a correction, the page and the CSV list each value the run changed,
from its journal, with the value before and the value written; the JSON is the run's
result. A report file is written whole (under a temporary name, then renamed) or not
at all, and a report that cannot be written fails the command (status 1).

With --fleet: the check (with --check), the explanation (with --explain PRODUCT) or the
correction of every store of a chain,
each store exactly as a single run with --connections DEFINITION would do it (its claim,
its journal, its rules for a live store), N stores at a time (--jobs, default 4: the
work runs on each store's server, and four keeps a server that holds several stores
gentle and this program small), each on its own connection. SOURCE is a folder of
definition files, one per store named by the file's stem (default /etc/vornel; its
dbxconnections.ini is no store), or a list file of definition files, one per line
(# comments; relative to the list's folder). A store that fails (a refused login, a
server that does not answer, a conflict) or runs longer than --store-seconds S
(default VORNEL_FLEET_STORE_SECONDS, else 1800; it is then stopped as a stop signal
stops a run) never stops the others; a stop signal stops the running stores and
starts no more. Standard output holds one summary: store, state (clean, drift,
corrected, explained, failed, timed out, stopped, not run), values differing or changed,
seconds, report or journal, message; as a table, CSV, JSON or the index page
(--format). With --report-dir DIR each store's page and JSON (check:
STORE-YYYYMMDD.html and .json; explanation: STORE-YYYYMMDD-explain.html and .json;
correction: STORE-YYYYMMDD-changes.html) and log
(STORE-YYYYMMDD.log) go into DIR, with the index page fleet-YYYYMMDD.html, linking
them, and fleet-YYYYMMDD.json. One line per store as it ends and a summary line go to
standard error. Exit status: 1 when a store failed, else 3 when a store has drift,
else 0.

Options:
  --check              report drift instead of correcting
  --explain PRODUCT    explain the balances of PRODUCT
  --warehouse W        with --explain: warehouse W only
  --format FORMAT      text: a readable table (default); csv: CSV, lines ending
                       CRLF; csv-excel: the CSV starting with a UTF-8 byte-order
                       mark, as Excel wants; json: JSON (schema_version 1, see the
                       manual page), quantities as exact decimal strings; for a
                       correction, json writes its result on standard output
                       (the log lines then go to --log FILE only); html: the
                       report page (with --check, --explain or --fleet; with
                       --history, its charts per night and per warehouse)
  --report FILE        also write the report to FILE (.html, .json or .csv)
  --connections FILE   the connection definition file to use; by default the file
                       named by the environment variable VORNEL_CONNECTIONS, else
                       dbxconnections.ini beside the program, else
                       /etc/vornel/dbxconnections.ini (section [Kestrune])
  --journal-dir DIR    the folder of the change journals
  --undo JOURNAL       undo the run that wrote JOURNAL (last: the store's last
                       correction)
  --force-database     with --undo: undo on the database the definition names even
                       when the journal was made on another one
  --force-journal-owner
                       with --undo: read a journal that another user owns or others
                       may write
  --journals           list the recent runs' journals
  --history DIR        the trend of the check reports in DIR
  --store NAME         the store (letters, digits, . _ @ -): names a correction's
                       journal; with --journals, --undo last and --history: that
                       store's only
  --recurring K/N      with --history: products differing in at least K of the
                       last N nights count as drifting again and again (3/7)
  --log FILE           write the correction's log lines to FILE
  -v, --verbose        write the correction's log lines to standard output also when
                       it is not a terminal
  -q, --quiet          no live progress line: stage lines only
  --max-changes N      refuse a correction that would change more than N values
  --fleet [SOURCE]     every store of SOURCE (a folder of definitions, default
                       /etc/vornel, or a list file)
  --jobs N             with --fleet: stores at a time (default 4)
  --store-seconds S    with --fleet: a store's time limit (default 1800)
  --report-dir DIR     with --fleet: each store's page, JSON and log, and the
                       index page
  -h, --help           show this text
  --version            show the program's and the Firebird client library's version
  --                   ends the options (for a product id beginning with "-")

Exit status:
  0  done (with --check: nothing differs; with --fleet: in every store)
  1  failed; the error's message is on standard error (with --fleet: some store
     failed, timed out or refused its correction)
  2  bad usage; no product has the id PRODUCT (nothing checked or changed);
     --explain: W is not listed or not recounted
  3  --check: some stored values differ (with --fleet: in some store); --undo: some values had moved and were
     left alone
  4  the correction would change more values than --max-changes allows; nothing
     was changed
  129, 130, 141, 143  stopped by SIGHUP, SIGINT, SIGPIPE (standard output closed) or
     SIGTERM (128 + the signal): the statement in progress is rolled back, what was
     committed before stays, the journal is left not completed, and standard error
     says where the run stopped
)";
}

} // namespace vornel::batch
