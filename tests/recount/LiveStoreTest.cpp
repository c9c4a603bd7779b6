#include "recount/check/DriftCheck.h"
#include "recount/sql/RollUpStatements.h"
#include "tests/recount/EngineFixture.h"
#include "tests/support/DriftedStock.h"
#include "support/Till.h"

#include <atomic>
#include <thread>

using namespace vornel;
using test::EngineTest;

namespace {

enum class Posting { Sale, Lending };

struct WindowCase {
    const char* name;
    bool oneProduct;
    // Where the till posts: after the log line of T100 in this stage, or else after the
    // statement that starts with `afterStatement`.
    std::optional<recount::Stage> passStage;
    std::string afterStatement;
    Posting posting;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class LostUpdateWindowTest : public EngineTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        test::fillDriftedStock(*fixture);
        if (GetParam().oneProduct) singleProduct("T100");
        // As every front end runs it: probed for split returns, with its change journal.
        run.prepare();
        run.journalTo({fixture->folder() / "journal", "tests", 90});
    }

    void post() {
        if (posted) return;
        posted = true;
        if (GetParam().posting == Posting::Sale)
            till.sell("T100", "A01", 2);
        else
            till.lend("T100", "A01", 1);
    }

    support::Till till{fixture->definitionFile()};
    bool posted = false;
};

// A till commits a posting between the moment a value is read and the moment it is
// written: the run's result must include it, as a quiet correction afterwards would.
TEST_P(LostUpdateWindowTest, PostingCommittedBetweenReadAndWriteIsKept) {
    const WindowCase& c = GetParam();
    if (c.passStage) {
        window.onLogLine = [&](const std::string& line) {
            if (window.stages.back() == *c.passStage && line.rfind("品號:T100  ", 0) == 0) post();
        };
    } else {
        database.connection().setObserver([&](std::string_view sql, std::chrono::nanoseconds) {
            if (sql.rfind(c.afterStatement, 0) == 0) post();
        });
    }

    run.correct();
    database.connection().setObserver(nullptr);

    ASSERT_TRUE(posted) << "the till never posted: the hook missed its window";
    const recount::RunScope scope = c.oneProduct ? recount::RunScope::oneProduct("T100") : recount::RunScope::allProducts();
    recount::DriftReport drift = recount::checkDrift(fixture->connection(), scope);
    for (const auto& d : drift.drifts)
        ADD_FAILURE() << d.product << " " << d.stockId.value_or("(total)") << " " << d.column
                      << ": stored " << d.stored.value_or("null") << ", documents say "
                      << d.recomputed.value_or("null");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LostUpdateWindowTest,
    ::testing::Values(
        WindowCase{"OnHandPass", false, recount::Stage::OnHandPasses, "", Posting::Sale},
        WindowCase{"LentPass", false, recount::Stage::LentPasses, "", Posting::Lending},
        WindowCase{"OnHandRollUp", false, std::nullopt, recount::kOnHandTotalDifferences, Posting::Sale},
        WindowCase{"LentRollUp", false, std::nullopt, recount::kLendTotalDifferences, Posting::Lending},
        WindowCase{"OneProductOnHandPass", true, recount::Stage::OnHandPasses, "", Posting::Sale},
        WindowCase{"OneProductOnHandRollUp", true, std::nullopt, recount::oneProductDifference("NOW_QTY"), Posting::Sale},
        WindowCase{"OneProductLentRollUp", true, std::nullopt, recount::oneProductDifference("LEND_QTY"), Posting::Lending}),
    [](const auto& info) { return std::string(info.param.name); });

class LiveStoreTest : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::fillDriftedStock(*fixture);
        if (GetParam()) singleProduct("T100");
        run.prepare();
        run.journalTo({fixture->folder() / "journal", "tests", 90});
    }
};

// Tills keep selling and lending, each on its own connection, for as long as the
// correction runs; afterwards the stored values agree with the documents.
TEST_P(LiveStoreTest, CorrectionDuringPostingsSucceedsAndLeavesNoDrift) {
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> postings{0};
    std::vector<std::thread> tills;
    for (int t = 0; t < 3; ++t)
        tills.emplace_back([&, t] {
            support::Till till(fixture->definitionFile());
            const std::string stock = t % 2 ? "A02" : "A01";
            for (int i = 0; running || i < 5; ++i) {
                if (i % 3 == 2)
                    till.lend("T100", stock, 1);
                else
                    till.sell(i % 2 ? "T200" : "T100", stock, 1);
            }
            postings += till.postings();
        });

    EXPECT_NO_THROW(run.correct());
    running = false;
    for (auto& t : tills) t.join();

    EXPECT_GT(postings.load(), 0u);
    const recount::RunScope scope = GetParam() ? recount::RunScope::oneProduct("T100") : recount::RunScope::allProducts();
    EXPECT_TRUE(recount::checkDrift(fixture->connection(), scope).drifts.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, LiveStoreTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OneProduct" : "AllProducts"; });

} // namespace
