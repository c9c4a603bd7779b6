#pragma once

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/run/CorrectionRun.h"
#include "recount/run/RecountView.h"
#include "recount/run/WarehouseLoop.h"
#include "tests/recount/RecordingProgress.h"
#include "tests/support/DriftedStock.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace vornel::test {

// A fresh stock database per test, the program's data-access objects on it, and a run of
// every product reporting to a recording window, wired like the program wires them.
class EngineTest : public ::testing::Test {
protected:
    EngineTest()
        : fixture(std::make_unique<TestDatabase>(currentTestFileName())),
          database(fixture->definitionFile()),
          run(database, recount::RunScope::allProducts(), window, window) {}

    // The running test's name as a file name (parameterised names hold "/").
    static std::string currentTestFileName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    }

    // The run corrects `product` (UTF-8) alone from now on.
    void singleProduct(const std::string& product) {
        context.scope = recount::RunScope::oneProduct(db::big5FromUtf8(product));
    }
    // A warehouse as the warehouse loop hands it to a pass.
    recount::WarehousePass warehousePass(const std::string& stockId, const char* prefix = "VIEW_") {
        std::map<std::string, recount::StoredView> views;
        database.connection().readOnly(
            [&](const db::SqlConnection::QueryFn& query) { views = recount::readStoredViews(query, prefix); });
        return recount::warehousePass(db::big5FromUtf8(stockId), prefix, views);
    }
    std::string nowQty(const std::string& product, const std::string& stock) {
        return fixture->value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = '" + product +
                              "' AND STOCK_ID = '" + stock + "'");
    }

    std::unique_ptr<TestDatabase> fixture;
    db::Database database;
    RecordingProgress window;
    recount::CorrectionRun run;
    recount::RecountContext& context = run.context();
    // A pass's writes, unjournaled, for tests that run one pass alone.
    recount::BalanceWriter writer{database};
};

// The same on the demo's drifted store.
class DriftedStockTest : public EngineTest {
protected:
    DriftedStockTest() { fillDriftedStock(*fixture); }

    using Rows = std::vector<std::vector<std::string>>;
    // `stored` (rows by product and warehouse) as a correction of `product` alone leaves
    // them: its rows as in `corrected`, which holds the same rows, the others as they are.
    static Rows correctedOnly(const std::string& product, Rows stored, const Rows& corrected) {
        for (size_t i = 0; i < stored.size(); ++i)
            if (stored[i].at(0) == product) stored[i] = corrected.at(i);
        return stored;
    }
};

} // namespace vornel::test
