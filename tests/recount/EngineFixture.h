#pragma once

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/CorrectionRun.h"
#include "tests/recount/RecordingWindow.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace vornel::test {

// A fresh stock database per test, the program's data-access objects on it, run-wide
// state, a command line and a recording window, wired like the program wires them.
class EngineTest : public ::testing::Test {
protected:
    EngineTest()
        : fixture(std::make_unique<TestDatabase>(currentTestFileName())),
          database(fixture->definitionFile()),
          run(database, state, commandLine, window) {}

    // The running test's name as a file name (parameterised names hold "/").
    static std::string currentTestFileName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    }

    // Single-product mode for `product` (UTF-8).
    void singleProduct(const std::string& product, const std::string& switchArg = "-a") {
        commandLine = {db::big5FromUtf8(product), db::big5FromUtf8(switchArg)};
        state.targetProduct = commandLine.firstArgument;
    }
    // Sets up the current warehouse as the on-hand run would.
    void currentWarehouse(const std::string& stockId, const char* prefix = "VIEW_") {
        state.cutOffDate = "0000/01/01";
        state.currentStockId = db::big5FromUtf8(stockId);
        state.currentViewName = prefix + state.currentStockId;
    }
    std::string nowQty(const std::string& product, const std::string& stock) {
        return fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = '" + product +
                              "' AND STOCK_ID = '" + stock + "'");
    }

    std::unique_ptr<TestDatabase> fixture;
    db::Database database;
    recount::RunState state;
    recount::CommandLine commandLine;
    RecordingWindow window;
    recount::CorrectionRun run;
    recount::RecountContext& context = run.context();
};

} // namespace vornel::test
