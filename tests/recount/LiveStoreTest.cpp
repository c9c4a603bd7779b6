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
        // A trigger that records every change of an on-hand balance, as a store's own audit
        // would: from 4.0 on the server restarts a statement that meets a till's change, and
        // whatever its first try did must be gone with it, the trigger's rows included.
        fixture->execScript(R"(
            CREATE TABLE QTY_START (PROD_ID VARCHAR(40), STOCK_ID VARCHAR(40), NOW_QTY NUMERIC(15,3));
            CREATE TABLE QTY_AUDIT (PROD_ID VARCHAR(40), STOCK_ID VARCHAR(40), DELTA NUMERIC(15,3));
            INSERT INTO QTY_START SELECT PROD_ID, STOCK_ID, NOW_QTY FROM STORE_QTY;
        )");
        fixture->exec(
            "CREATE TRIGGER QTY_AUDIT_CHANGE FOR STORE_QTY AFTER UPDATE AS BEGIN "
            "IF (NEW.NOW_QTY IS DISTINCT FROM OLD.NOW_QTY) THEN INSERT INTO QTY_AUDIT VALUES (NEW.PROD_ID, "
            "NEW.STOCK_ID, COALESCE(NEW.NOW_QTY, 0) - COALESCE(OLD.NOW_QTY, 0)); END");
        if (GetParam()) singleProduct("T100");
        run.prepare();
        run.journalTo({fixture->folder() / "journal", "tests", 90});
    }

    // Balance rows whose value is not their first value plus every change the trigger saw.
    std::vector<std::vector<std::string>> rowsTheAuditDisagreesWith() {
        return fixture->rows(
            "SELECT Q.PROD_ID, Q.STOCK_ID, S.NOW_QTY, Q.NOW_QTY, (SELECT SUM(A.DELTA) FROM QTY_AUDIT A "
            "  WHERE A.PROD_ID IS NOT DISTINCT FROM Q.PROD_ID AND A.STOCK_ID IS NOT DISTINCT FROM Q.STOCK_ID) "
            "FROM STORE_QTY Q JOIN QTY_START S "
            "  ON S.PROD_ID IS NOT DISTINCT FROM Q.PROD_ID AND S.STOCK_ID IS NOT DISTINCT FROM Q.STOCK_ID "
            "WHERE COALESCE(S.NOW_QTY, 0) + COALESCE((SELECT SUM(A.DELTA) FROM QTY_AUDIT A "
            "  WHERE A.PROD_ID IS NOT DISTINCT FROM Q.PROD_ID AND A.STOCK_ID IS NOT DISTINCT FROM Q.STOCK_ID), 0) "
            "  <> COALESCE(Q.NOW_QTY, 0)");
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
    for (const auto& row : rowsTheAuditDisagreesWith())
        ADD_FAILURE() << row[0] << " in " << row[1] << ": first " << row[2] << ", now " << row[3]
                      << ", the trigger saw changes of " << row[4];
    EXPECT_NE(fixture->value("SELECT COUNT(*) FROM QTY_AUDIT"), "0");
}

INSTANTIATE_TEST_SUITE_P(Modes, LiveStoreTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OneProduct" : "AllProducts"; });

} // namespace
