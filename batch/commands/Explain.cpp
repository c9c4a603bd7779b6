/*
 * Explains one product's balance, at one warehouse when one is given. The ids are put into Big5
 * before a connection is made, and the explanation is then read once into one object that the
 * report files and standard output are both written from. An unknown product or warehouse ends the
 * run with kBadUsage before either is written.
 */
#include "batch/commands/Commands.h"
#include "batch/console/TerminalText.h"
#include "batch/report/ReportFile.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/report/ExplainFormat.h"
#include "batch/options/ProductArgument.h"

#include "db/SqlConnection.h"
#include "db/TextCodec.h"
#include "recount/check/BalanceExplanation.h"
#include "recount/run/CorrectionRun.h"
#include "recount/sql/Warehouses.h"


namespace vornel::batch {

int runExplain(const Options& options, const RunConsole& console) {
    std::ostream& out = console.out;
    std::ostream& err = console.err;
    const std::string product = big5Product(*options.explain);
    std::optional<std::string> warehouse;
    if (options.warehouse) {
        try {
            // An id that Big5 cannot hold becomes a UsageError here, so it ends as bad usage with
            // a message naming the id.
            warehouse = db::big5FromUtf8(*options.warehouse);
        } catch (const db::EncodingError&) {
            throw UsageError("the warehouse id \"" + *options.warehouse + "\" cannot be written in Big5");
        }
    }

    db::SqlConnection connection(options.connections.value_or(db::defaultDefinitionFile()));
    // Declared after the connection, so it is destroyed before it, and made before
    // connectAtStartUp, so it is already in place while the connect runs.
    CancelAttachment attachment(console, connection);
    recount::connectAtStartUp(connection);
    const recount::BalanceExplanation explanation = recount::explainBalance(connection, product, warehouse);
    if (!explanation.productFound) {
        err << Priority::Error << "vornel-batch: no product has the id \"" << terminalText(*options.explain)
                  << "\"; nothing explained\n";
        return kBadUsage;
    }
    if (!explanation.warehouseFound) {
        err << Priority::Error << "vornel-batch: no warehouse of STOCK_ITEM has the id \"" << terminalText(*options.warehouse)
                  << "\"; nothing explained\n";
        return kBadUsage;
    }

    auto write = [&](std::ostream& to, Format format) {
        switch (format) {
        case Format::Json: writeExplanationJson(to, explanation); break;
        case Format::Html: writeExplanationHtml(to, explanation); break;
        // The CSV formats land here too and give the text form.
        default: writeExplanationText(to, explanation); break;
        }
    };
    // The files come before standard output, so an exception from them leaves no explanation
    // there.
    writeReports(options.reports, write);
    write(out, options.format);
    out << std::flush;
    return kDone;
}

} // namespace vornel::batch
