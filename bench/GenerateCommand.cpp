#include "bench/Commands.h"
#include "bench/DataGenerator.h"
#include "bench/Generate.h"
#include "bench/MeasuredRun.h"

#include "db/SqlConnection.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#ifndef VORNEL_SCHEMA_FILE
#error "VORNEL_SCHEMA_FILE must name the stock schema script"
#endif

namespace vornel::bench {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The schema script's statements: split at ';', comment lines dropped.
std::vector<std::string> statements(const std::string& script) {
    std::vector<std::string> out;
    std::string current;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 2, "--") == 0) continue;
        for (char c : line) {
            if (c != ';') {
                current += c;
                continue;
            }
            if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
            current.clear();
        }
        current += '\n';
    }
    return out;
}

std::string seconds(std::chrono::steady_clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", std::chrono::duration<double>(d).count());
    return buf;
}

} // namespace

ServerDatabase generateDatabase(const Shape& shape, const std::filesystem::path& folder,
                                const std::string& stem, recount::WriteStrategy settle,
                                std::ostream& progress) {
    auto started = std::chrono::steady_clock::now();
    ServerDatabase database = describeDatabase(folder, stem);
    progress << "generating " << shape.warehouses << " warehouses x " << shape.products
             << " products x " << shape.lines << " document lines, drift " << shape.drift
             << ", seed " << shape.seed << "\n  " << database.name << "\n";
    createDatabase(database);
    {
        db::SqlConnection connection(database.definitionFile);
        for (const auto& s : statements(readFile(VORNEL_SCHEMA_FILE))) connection.execute(s);
    }
    setForcedWrites(database, false);

    DataGenerator generator(shape, database);
    generator.load(progress);
    generator.createIndexes(progress);

    auto settling = std::chrono::steady_clock::now();
    measureCorrection(database.definitionFile, settle);
    progress << "  settling correction (" << strategyName(settle) << ", forced writes off): "
             << seconds(std::chrono::steady_clock::now() - settling) << "\n";
    generator.drift(progress);

    setForcedWrites(database, shape.forcedWrites);
    progress << "  forced writes " << (forcedWrites(database) ? "on" : "off") << "; generated in "
             << seconds(std::chrono::steady_clock::now() - started) << "\n";
    return database;
}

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
