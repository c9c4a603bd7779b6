#include "batch/Commands.h"
#include "batch/DriftFormat.h"
#include "batch/ProductArgument.h"

#include "db/SqlConnection.h"
#include "recount/DriftCheck.h"

#include <iostream>

namespace vornel::batch {

int runCheck(const Options& options) {
    std::optional<std::string> product;
    if (options.product) product = big5Product(*options.product);

    db::SqlConnection connection(options.connections.value_or(db::defaultDefinitionFile()));
    recount::DriftReport report = recount::checkDrift(connection, product);

    if (options.format == Format::Csv) {
        writeDriftCsv(std::cout, report);
        // The summary stays out of the file a spreadsheet opens.
        std::cerr << driftSummary(report) << '\n';
    } else {
        writeDriftTable(std::cout, report);
        std::cout << driftSummary(report) << '\n';
    }
    std::cout << std::flush;
    return report.drifts.empty() ? kDone : kDrift;
}

} // namespace vornel::batch
