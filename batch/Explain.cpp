/*
 * Explains the balance of one product, optionally in one warehouse, on standard output. The
 * arguments are converted to Big5 and checked first, so a bad one ends the command before a
 * database connection is opened. The lookup then reports whether product and warehouse exist, and
 * only a complete explanation reaches the writer for the chosen format. Messages go to standard
 * error and quote the ids as they were typed, not their Big5 form.
 */
#include "batch/Commands.h"
#include "batch/ConsoleStreams.h"
#include "batch/ExplainFormat.h"
#include "batch/ProductArgument.h"

#include "db/SqlConnection.h"
#include "db/TextCodec.h"
#include "recount/check/BalanceExplanation.h"
#include "recount/sql/Warehouses.h"

#include <iostream>

namespace vornel::batch {

int runExplain(const Options& options) {
    const std::string product = big5Product(*options.explain);
    // Stays empty when no warehouse was named, and is passed on that way.
    std::optional<std::string> warehouse;
    if (options.warehouse) {
        try {
            warehouse = db::big5FromUtf8(*options.warehouse);
        } catch (const db::EncodingError&) {
            // Rethrown as a UsageError, which reportingFailures() turns into the message with the
            // --help hint and kBadUsage.
            throw UsageError("the warehouse id \"" + *options.warehouse + "\" cannot be written in Big5");
        }
        if (!recount::isRecounted(*warehouse)) {
            std::cerr << Priority::Error << "vornel-batch: warehouse \"" << *options.warehouse
                      << "\" is not recounted (its id contains \"/\": it keeps its balances); nothing explained\n";
            return kBadUsage;
        }
    }

    db::SqlConnection connection(options.connections.value_or(db::defaultDefinitionFile()));
    const recount::BalanceExplanation explanation = recount::explainBalance(connection, product, warehouse);
    // Tested before the warehouse, so an unknown product is the one reported when both are
    // missing.
    if (!explanation.productFound) {
        std::cerr << Priority::Error << "vornel-batch: no product has the id \"" << *options.explain
                  << "\"; nothing explained\n";
        return kBadUsage;
    }
    if (!explanation.warehouseFound) {
        std::cerr << Priority::Error << "vornel-batch: no warehouse of STOCK_ITEM has the id \"" << *options.warehouse
                  << "\"; nothing explained\n";
        return kBadUsage;
    }

    switch (options.format) {
    case Format::Json: writeExplanationJson(std::cout, explanation); break;
    case Format::Html: writeExplanationHtml(std::cout, explanation); break;
    // Any format other than JSON and HTML falls back to text.
    default: writeExplanationText(std::cout, explanation); break;
    }
    std::cout << std::flush;
    return kDone;
}

} // namespace vornel::batch
