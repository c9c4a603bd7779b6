/*
 * Turns the words of the command line into an Options object and refuses combinations that do not
 * go together. parseOptions first has readCommandLine run getopt_long over the words, with each
 * table entry setting its own field, and then compares the finished fields with one another. The
 * user's mistakes are thrown as UsageError, while std::logic_error means that the code and the
 * option table disagree. getopt keeps its state in globals of the C library, so two parses must
 * not run at the same time.
 */
#include "batch/options/Options.h"

#include "batch/report/StoreName.h"
#include "batch/options/OptionTable.h"
#include "batch/report/Format.h"

#include <exception>
#include <getopt.h>
#include <string_view>

namespace vornel::batch {

// Lets stoll read a number from the front of the text and then checks that nothing was left over.
// stoll skips leading blanks and takes a sign, so " 7" and "+7" both give 7.
std::optional<long long> wholeNumber(const std::string& text, long long least) {
    size_t used = 0;
    // Starting one below the limit makes a failed conversion look like a number that is too small:
    // when stoll throws, n is unchanged and the test below refuses it. `least` must therefore be
    // above the smallest long long.
    long long n = least - 1;
    try {
        n = std::stoll(text, &used);
    } catch (const std::exception&) {
    }
    // "12x" uses 2 of 3 characters and is refused; so is "0" when `least` is 1.
    if (text.empty() || used != text.size() || n < least) return std::nullopt;
    return n;
}

namespace {

// The command words, each the name of its option: it does what the option does, and the
// option's value is the word after it (undo JOURNAL, explain PRODUCT, history DIR,
// fleet [SOURCE]).
constexpr const char* kCommands[] = {"check",   "correct", "undo",  "journals",
                                     "explain", "history", "fleet", "remove-objects"};

// Looks up the entry behind a command word. The words come from kCommands and not from the user,
// so a miss is a program error. The reference stays good because the table is static.
const OptionEntry& optionNamed(std::string_view name) {
    for (const OptionEntry& option : optionTable())
        if (name == option.name) return option;
    throw std::logic_error("no option --" + std::string(name));
}

// Why getopt refused `argument`, as this program says it.
UsageError refusal(const std::string& argument, int code) {
    // For a short option the letter is taken from optopt, where getopt leaves the one it refused.
    if (argument.rfind("--", 0) != 0)
        return UsageError(code == ':' ? "-" + std::string(1, static_cast<char>(optopt)) + " needs a value"
                                      : "unknown option -" + std::string(1, static_cast<char>(optopt)));
    // Cuts off the dashes and any "=value": for "--form=csv" the "=" is at 6, so 4 characters from
    // position 2 give "form". Without "=", the count is huge and substr stops at the end of the
    // text.
    const std::string name = argument.substr(2, argument.find('=') - 2);
    std::vector<const OptionEntry*> matches;
    for (const OptionEntry& option : optionTable()) {
        // A full name wins over longer names that begin with it. Otherwise "--report" without its
        // value would be called ambiguous because of --report-dir.
        if (name == option.name) {
            matches = {&option};
            break;
        }
        if (std::string_view(option.name).substr(0, name.size()) == name) matches.push_back(&option);
    }
    if (matches.empty()) return UsageError("unknown option --" + name);
    // "--n" fits two entries and gives "option --n is ambiguous (--nights, --notify-drift)".
    if (matches.size() > 1) {
        std::string candidates;
        for (const OptionEntry* option : matches) candidates += (candidates.empty() ? "--" : ", --") + std::string(option->name);
        return UsageError("option --" + name + " is ambiguous (" + candidates + ")");
    }
    // With exactly one match left, the name was neither unknown nor ambiguous, so what remains is
    // a missing value or an unwanted one. The message uses the full name: "--verb=1" is answered
    // with "--verbose takes no value".
    const std::string full = std::string("--") + matches.front()->name;
    return UsageError(code == ':' ? full + " needs a value" : full + " takes no value");
}

// Reads `given` as GNU programs read a command line (bundled short options, unambiguous
// abbreviations of long ones, "--name=value" or "--name value", "--" ends the options),
// against the option table; the first word that is no option may be a command.
Options readCommandLine(const std::vector<std::string>& given) {
    const std::span<const OptionEntry> table = optionTable();
    std::vector<option> longOptions;
    std::string shortOptions = "-:"; // words in order; a missing value reported as such
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionEntry& entry = table[i];
        const int has = entry.value == OptionEntry::Value::None       ? no_argument
                        : entry.value == OptionEntry::Value::Required ? required_argument
                                                                    : optional_argument;
        // Codes from 256 up cannot collide with an option letter or with the 1, '?' and ':' that
        // getopt returns. Entry 0, check, gets 256 and entry 1, correct, gets 257; subtracting 256
        // leads back to the entry.
        longOptions.push_back({entry.name, has, nullptr, static_cast<int>(256 + i)});
        if (entry.letter) shortOptions += std::string(1, entry.letter) + (has == required_argument ? ":" : "");
    }
    // getopt_long finds the end of the array by this entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt wants writable char pointers, so it works on a copy. `words` must not grow or change
    // once the pointers are taken, because argv and optarg point into its strings.
    std::vector<std::string> words = given;
    std::vector<char*> argv{const_cast<char*>("vornel-batch")};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Options options;
    std::vector<std::string> positional;
    const OptionEntry* awaitingSource = nullptr; // "--fleet SOURCE": a value that may be left out
    bool commandSeen = false;
    const OptionEntry* command = nullptr;
    // getopt keeps its place in the C library: start it afresh, and quietly.
    optind = 0;
    opterr = 0;
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == '?' || code == ':') throw refusal(argv[optind - 1], code);
        // The "-" at the front of shortOptions makes getopt return each plain word in its place,
        // as code 1, instead of moving it behind the options. That order is what lets a word be
        // tied to the option just before it.
        if (code == 1) {
            const std::string word = optarg;
            // getopt accepts an optional value only as "--fleet=SOURCE", so in "--fleet SOURCE"
            // the source arrives as a plain word and is picked up here. This comes before the
            // command test, so in "--fleet check" the word check is the source, not a command.
            if (awaitingSource) {
                awaitingSource->apply(options, word);
                awaitingSource = nullptr;
                continue;
            }
            // Only the first plain word that is not a fleet source can be a command. In "correct
            // undo" the second word is taken as a product id.
            if (!commandSeen) {
                commandSeen = true;
                for (const char* name : kCommands)
                    if (word == name) command = &optionNamed(name);
                if (command) {
                    // An entry with a required value is not applied yet. It takes the first
                    // positional word after the loop, so options may stand between the two, as in
                    // "undo --yes JOURNAL".
                    if (command->value == OptionEntry::Value::Optional) awaitingSource = command;
                    else if (command->value == OptionEntry::Value::None) command->apply(options, "");
                    continue;
                }
            }
            positional.push_back(word);
            continue;
        }
        // Another option ends the wait for a source, so the source must follow directly. For the
        // command word fleet this is the first call of apply, and without it the fleet would never
        // be set.
        if (awaitingSource) awaitingSource->apply(options, "");
        awaitingSource = nullptr;
        const OptionEntry* entry = nullptr;
        if (code >= 256) entry = &table[static_cast<size_t>(code - 256)];
        else
            for (const OptionEntry& s : table)
                if (s.letter == code) entry = &s;
        if (!entry) throw std::logic_error("getopt returned an option not in the table");
        // optarg is null for an option without a value, and a std::string cannot be built from
        // null.
        entry->apply(options, optarg ? optarg : "");
        // "--fleet=SOURCE" already has its source, so the next plain word is not taken for one.
        if (entry->value == OptionEntry::Value::Optional && !optarg) awaitingSource = entry;
    }
    // After "--" every word is a product id.
    for (int i = optind; i < argc; ++i) positional.emplace_back(argv[static_cast<size_t>(i)]);
    // Covers a line that ends while a source is still awaited, such as "fleet" alone, which then
    // gets the default source.
    if (awaitingSource) awaitingSource->apply(options, "");
    size_t next = 0;
    // The value may also come from behind "--": "explain -- -5" explains the product "-5".
    if (command && command->value == OptionEntry::Value::Required) {
        if (positional.empty()) throw UsageError(std::string(command->name) + " needs its " + command->valueName);
        command->apply(options, positional[next++]);
    }
    // Whatever the command did not use must be a single product id. An empty word is refused, not
    // ignored.
    for (; next < positional.size(); ++next) {
        if (positional[next].empty()) throw UsageError("the product id is empty");
        if (options.product) throw UsageError("more than one product id given");
        options.product = positional[next];
    }
    return options;
}

} // namespace

// Checks the fields against one another, and the first rule broken decides the message. The order
// matters in places, since later checks rely on earlier ones having thrown or returned.
Options parseOptions(const std::vector<std::string>& given) {
    Options options = readCommandLine(given);
    const std::string& formatGiven = options.formatGiven;
    if (options.history) {
        // The command correct is missing from this list because --history makes `correction` false
        // further down, and the check of options.correct there refuses the pair.
        if (options.check || options.undo || options.journals || options.fleet || options.explain || options.product)
            throw UsageError("--history takes no other command");
        if (!options.reports.empty()) throw UsageError("--history writes to standard output, not --report");
        if (options.pages && options.format != Format::Text && options.format != Format::Html)
            throw UsageError("--pages writes HTML pages, not --format " + formatGiven);
    } else if (options.recurring) {
        // This and the next two branches are reached only without --history, which is why they
        // need not test for it.
        throw UsageError("--recurring goes with --history");
    } else if (options.nights || options.pages) {
        throw UsageError("--nights and --pages go with --history");
    } else if (options.store && (options.fleet || options.removeObjects)) {
        throw UsageError("--fleet names each store by its definition, not --store");
    }
    if (options.store && !isStoreName(*options.store))
        throw UsageError("--store needs a name of letters, digits and . _ @ - (not \"" + *options.store + "\")");
    const bool csv = options.format == Format::Csv || options.format == Format::CsvExcel;
    // --check may accompany --undo, but the run is then an undo and not a check, so the formats
    // that belong to a check are refused for it.
    const bool checks = options.check && !options.undo;
    // Lets both CSV forms through for a fleet; the fleet block below then refuses csv-excel.
    if (csv && !checks && !options.fleet) throw UsageError("--format " + formatGiven + " goes with --check");
    if (options.format == Format::Html && !checks && !options.explain && !options.fleet && !options.history)
        throw UsageError("--format html goes with --check, --explain or --fleet (a correction writes its page "
                         "with --report FILE.html)");
    if (!options.reports.empty() && (options.undo || options.journals))
        throw UsageError("--report goes with --check, --explain or a correction");
    for (const auto& file : options.reports)
        if (options.explain && reportFormOf(file) == Format::Csv)
            throw UsageError("--explain writes its report as .html or .json, not CSV");
    // A fleet handles many stores at once, so options that name one connection, one report or one
    // log are refused, and the per-store files go through --report-dir. The else branch refuses
    // the fleet's own options when there is no fleet.
    if (options.fleet) {
        if (options.undo || options.journals) throw UsageError("--fleet goes with --check, --explain or a correction");
        if (options.connections) throw UsageError("--fleet takes its definitions from its source, not --connections");
        if (!options.reports.empty()) throw UsageError("--fleet writes each store's report into --report-dir, not --report");
        if (options.logFile || options.verbose) throw UsageError("--fleet keeps each store's log lines in --report-dir");
        if (options.format == Format::CsvExcel) throw UsageError("--fleet writes its summary as text, csv, json or html");
        if (options.notifyDrift && !options.check) throw UsageError("--notify-drift goes with a fleet check");
    } else if (options.jobs || options.storeSeconds || options.reportDir || options.settings || options.notifyDrift) {
        throw UsageError("--jobs, --store-seconds, --report-dir, --settings and --notify-drift go with --fleet");
    }
    if (options.undo && options.product) throw UsageError("--undo takes no product id");
    if (options.forceDatabase && !options.undo) throw UsageError("--force-database goes with --undo");
    if (options.forceJournalOwner && !options.undo) throw UsageError("--force-journal-owner goes with --undo");
    if (options.undo && options.journals) throw UsageError("--undo and --journals do not go together");
    if (options.journals && (options.check || options.product))
        throw UsageError("--journals takes no other command");
    // In "explain P1 P2" the command takes P1 and P2 becomes options.product, so a second product
    // id is caught here.
    if (options.explain && (options.check || options.undo || options.journals || options.product))
        throw UsageError("--explain takes its product id and no other command");
    if (options.warehouse && !options.explain) throw UsageError("--warehouse goes with --explain");
    if (options.removeObjects) {
        if (options.undo || options.journals || options.explain || options.history || options.fleet || options.correct ||
            options.product || !options.reports.empty() || options.format != Format::Text)
            throw UsageError("remove-objects takes --connections and --check alone");
        // Has to return before `correction` is worked out: none of the commands tested there is
        // set, so remove-objects would count as a correction and be refused as "no command given".
        return options;
    }
    // A correction is what remains when no other command is set, so a line with only a product id
    // counts as one too, and the next check refuses it for not saying correct. A fleet without
    // --check or --explain is a correction as well, and needs no further word.
    const bool correction =
        !options.check && !options.undo && !options.journals && !options.explain && !options.history;
    // A command that writes is asked for by name: trying the program to see what it does
    // changes nothing. A fleet's source names its stores as --connections does.
    if (correction && !options.correct && !options.fleet && !options.help && !options.version)
        throw UsageError("no command given: say what to do (check, correct, undo, journals, explain, history, "
                         "fleet, remove-objects); a correction is run only as \"vornel-batch correct\"");
    // With correct given, `correction` can be false only because another command is set too, as in
    // "correct --check".
    if (options.correct && !correction) throw UsageError("correct takes no other command");
    if (options.maxChanges && !correction) throw UsageError("--max-changes goes with a correction");
    if (options.yes && !correction) throw UsageError("--yes goes with a correction");
    if ((options.logFile || options.verbose) && !correction)
        throw UsageError("--log and --verbose go with a correction");
    if (options.logFile && options.verbose) throw UsageError("--log and --verbose do not go together");
    // Standard output holds the JSON alone.
    if (options.verbose && options.format == Format::Json)
        throw UsageError("--verbose and --format json do not go together (use --log FILE)");
    return options;
}

} // namespace vornel::batch
