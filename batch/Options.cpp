#include "batch/Options.h"

namespace vornel::batch {
namespace {

// "--name=value" or "--name value"; advances past a separate value.
std::string optionValue(const std::vector<std::string>& arguments, size_t& i,
                        const std::string& name) {
    const std::string& argument = arguments[i];
    if (argument.size() > name.size() && argument[name.size()] == '=')
        return argument.substr(name.size() + 1);
    if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
    return arguments[++i];
}

bool isOption(const std::string& argument, const std::string& name) {
    return argument == name || argument.rfind(name + "=", 0) == 0;
}

} // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool formatGiven = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (argument.empty()) throw UsageError("the product id is empty");
            if (options.product) throw UsageError("more than one product id given");
            options.product = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (isOption(argument, "--format")) {
            std::string format = optionValue(arguments, i, "--format");
            if (format == "text") options.format = Format::Text;
            else if (format == "csv") options.format = Format::Csv;
            else throw UsageError("unknown format \"" + format + "\" (text or csv)");
            formatGiven = true;
        } else if (isOption(argument, "--connections")) {
            std::string file = optionValue(arguments, i, "--connections");
            if (file.empty()) throw UsageError("--connections needs a file name");
            options.connections = file;
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    if (formatGiven && !options.check) throw UsageError("--format goes with --check");
    return options;
}

std::string helpText() {
    return R"(Usage: vornel-batch [--connections FILE] [PRODUCT]
       vornel-batch --check [--format text|csv] [--connections FILE] [PRODUCT]
       vornel-batch --help

Without --check: runs the full stock correction, as the window's on-hand button does:
deletes scrap lines without a product, corrects the lent quantities, recounts the on-hand
quantity of every warehouse (ids containing "/" are not recounted) and rebuilds the
product totals. With PRODUCT, corrects that one product as "vornel PRODUCT -a" does.
Every statement commits on its own; a failed run leaves what it already wrote, and
running it again rebuilds the values.
  The log lines go to standard output, one per line, in UTF-8. Progress goes to standard
error: a live line when it is a terminal, plain stage lines otherwise.

With --check: writes nothing and creates no view. In one read-only transaction it
recomputes what a correction would write (per-warehouse on-hand and lent quantities,
product totals, standard costs of products costed from their bill of materials) and
lists every stored value that differs: product, warehouse (or the product master),
column, stored value, recomputed value, difference. A summary line counts the rows
compared and the rows that differ. With PRODUCT, checks what correcting that product
would change.

Options:
  --check              report drift instead of correcting
  --format text|csv    report as a readable table (default) or as CSV on standard
                       output, the summary line then going to standard error
  --connections FILE   the connection definition file to use; by default the file
                       named by the environment variable VORNEL_CONNECTIONS, else
                       dbxconnections.ini beside the program, else
                       /etc/vornel/dbxconnections.ini (section [Kestrune])
  --help               show this text
  --                   ends the options (for a product id beginning with "-")

Exit status:
  0  done (with --check: nothing differs)
  1  failed; the error's message is on standard error
  2  bad usage
  3  --check only: some stored values differ
  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM (128 + the signal): the statement
     in progress is rolled back, what was committed before stays, and standard error
     says where the run stopped
)";
}

} // namespace vornel::batch
