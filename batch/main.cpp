#include "batch/Commands.h"
#include "batch/Options.h"

#include <iostream>

using namespace vornel::batch;

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << helpText();
            return kDone;
        }
        if (options.undo) return runUndo(options);
        if (options.journals) return runJournalList(options);
        return options.check ? runCheck(options) : runCorrection(options);
    } catch (const UsageError& e) {
        std::cerr << "vornel-batch: " << e.what() << "\nTry \"vornel-batch --help\".\n";
        return kBadUsage;
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << "vornel-batch: " << e.what() << '\n';
        return kFailed;
    }
}
