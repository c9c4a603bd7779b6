/*
 * Runs the correction from connection to exit status: it sets up the journal, prepares the run,
 * then calls onHand(). The run's log lines go to standard output, while progress, notices and the
 * journal's path go to standard error.
 */
#include "batch/Commands.h"
#include "batch/ConsoleWindow.h"
#include "batch/ProductArgument.h"

#include "db/Database.h"
#include "recount/CorrectionRun.h"

#include <iostream>
#include <unistd.h>

namespace vornel::batch {
namespace {

bool productExists(db::Database& database, const std::string& product) {
    auto& query = database.statements();
    query.openQuery({"SELECT PROD_ID FROM PRODUCT WHERE PROD_ID = ?"}, {product});
    bool found = !query.isEmpty();
    query.close();
    return found;
}

} // namespace

int runCorrection(const Options& options) {
    // Single-product mode is the window's "PRODUCT -a".
    recount::CommandLine commandLine;
    if (options.product) commandLine = {big5Product(*options.product), "-a"};

    db::Database database(options.connections.value_or(db::defaultDefinitionFile()));
    recount::RunState state;
    ConsoleWindow window(std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
    recount::CorrectionRun run(database, state, commandLine, window);
    run.journalTo(journalSettings(options));
    auto sayJournal = [&] {
        if (run.journalFile()) std::cerr << "journal: " << run.journalFile()->string() << '\n';
    };

    window.showStage("connecting");
    run.prepare();
    // Only a message: the run goes on with an unknown id and still ends with kDone unless
    // something throws.
    if (options.product && !productExists(database, state.targetProduct))
        std::cerr << "vornel-batch: no product has the id \"" << *options.product
                  << "\"; there is nothing to correct for it\n";
    try {
        run.onHand();
    } catch (...) {
        // The journal's path is told on failure too. The live line is cleared first so the path
        // starts on an empty line, and the bare throw passes the same exception on.
        window.finish();
        sayJournal();
        throw;
    }
    window.finish();
    sayJournal();
    std::cerr << "done\n";
    return kDone;
}

} // namespace vornel::batch
