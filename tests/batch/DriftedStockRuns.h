#pragma once

#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace vornel::test {

// A drifted store to run vornel-batch on, and a folder of the test's own whose journals/
// keeps the runs' journals; the folder goes when the test ends.
class DriftedStockRuns : public ::testing::Test {
protected:
    explicit DriftedStockRuns(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / ("vornel-" + name + "-" + std::to_string(::getpid()))),
          database(name) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        fillDriftedStock(database);
    }
    ~DriftedStockRuns() override { std::filesystem::remove_all(folder); }

    // vornel-batch on this store, with the test's journal folder.
    BatchResult batch(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--connections", database.definitionFile().string(), "--journal-dir",
                                           (folder / "journals").string()});
        return runBatch(arguments);
    }

    const std::filesystem::path folder;
    TestDatabase database;
};

} // namespace vornel::test
