/*
 * Creates a benchmark database from nothing and reports the time taken. The steps depend on their
 * order: schema, rows, indexes, a correction that settles the balances, and only then the drift
 * that later corrections are to find. The path of the schema script is fixed when the program is
 * built.
 */
#include "bench/Commands.h"
#include "bench/DataGenerator.h"
#include "bench/Generate.h"
#include "bench/MeasuredRun.h"

#include "db/SqlConnection.h"
#include "support/SqlScript.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#ifndef VORNEL_SCHEMA_FILE
#error "VORNEL_SCHEMA_FILE must name the stock schema script"
#endif

namespace vornel::bench {
namespace {

// Shows one decimal: 2.34 seconds become "2.3 s".
std::string seconds(std::chrono::steady_clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", std::chrono::duration<double>(d).count());
    return buf;
}

} // namespace

ServerDatabase generateDatabase(const Shape& shape, const std::filesystem::path& folder,
                                const std::string& stem, Strategy settle,
                                std::ostream& progress) {
    auto started = std::chrono::steady_clock::now();
    ServerDatabase database = describeDatabase(folder, stem);
    progress << "generating " << shape.warehouses << " warehouses x " << shape.products
             << " products x " << shape.lines << " document lines, drift " << shape.drift
             << ", seed " << shape.seed << "\n  " << database.name << "\n";
    // The block below ends the schema connection before the forced writes setting is changed and
    // the generator starts on the database.
    createDatabase(database);
    {
        db::SqlConnection connection(database.definitionFile);
        for (const auto& s : support::splitSqlScript(support::readTextFile(VORNEL_SCHEMA_FILE))) connection.execute(s);
    }
    setForcedWrites(database, false);

    DataGenerator generator(shape, database);
    // The rows go in before the indexes exist, so each index is built once over the full table and
    // not kept up row by row.
    generator.load(progress);
    generator.createIndexes(progress);

    auto settling = std::chrono::steady_clock::now();
    // Has to run before the drift, which it would otherwise correct away again.
    measureCorrection(database.definitionFile, settle);
    progress << "  settling correction (" << strategyName(settle) << ", forced writes off): "
             << seconds(std::chrono::steady_clock::now() - settling) << "\n";
    generator.drift(progress);

    setForcedWrites(database, shape.forcedWrites);
    // Asks the database for the setting it now has; the line does not just repeat what the shape
    // wanted.
    progress << "  forced writes " << (forcedWrites(database) ? "on" : "off") << "; generated in "
             << seconds(std::chrono::steady_clock::now() - started) << "\n";
    return database;
}

// Prints the path of the connection definition last, as that is what other commands need to reach
// the new database.
int generateCommand(const std::vector<std::string>& args) {
    Options options(args, {"no-forced-writes"});
    Shape shape = shapeFrom(options);
    std::filesystem::path folder = options.required("dir");
    auto settle = parseStrategy(options.text("settle", "every-row"));
    ServerDatabase database =
        generateDatabase(shape, folder, options.text("name", "stock"), settle, std::cout);
    std::cout << "connection definition: " << database.definitionFile.string() << "\n";
    return 0;
}

} // namespace vornel::bench
