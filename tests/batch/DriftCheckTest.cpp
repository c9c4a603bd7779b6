#include "tests/batch/DriftedStock.h"
#include "tests/recount/RecordingWindow.h"

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/check/BalanceExplanation.h"
#include "recount/check/DriftCheck.h"
#include "recount/run/CorrectionRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vornel;
using namespace vornel::test;
using ::testing::UnorderedElementsAreArray;

namespace {

// The drifted store (a closed warehouse, one the list does not name, a product without
// rows) and balance rows a reader that goes warehouse by warehouse could miss or read
// twice: a warehouse id stored with a trailing blank, another unlisted warehouse with and
// without one (rows of a product that keeps no stock in both), rows without a warehouse
// or a product, a row of a product the master does not know.
void fillAwkwardRows(TestDatabase& database) {
    fillDriftedStock(database);
    database.execScript(R"(
        INSERT INTO STORE_QTY VALUES ('CUP', 'A02 ', 1, 0, 0);
        INSERT INTO STORE_QTY VALUES ('T100', 'Z8', 0, 4, 0);
        INSERT INTO STORE_QTY VALUES ('C300', 'Z9', 0, 6, 0);
        INSERT INTO STORE_QTY VALUES ('C300', 'Z8 ', 0, 3, 0);
        INSERT INTO STORE_QTY VALUES ('T200', NULL, 0, 3, 0);
        INSERT INTO STORE_QTY VALUES (NULL, 'A01', 0, 3, 0);
        INSERT INTO STORE_QTY VALUES ('X1', 'A01', 0, 1, 0);
        INSERT INTO CHGQTY_SUB VALUES ('X1', 'A01', 2, '2024/01/05');
    )");
}

// The check's drift as "product,table,warehouse,column,stored,recomputed", UTF-8.
std::vector<std::string> listedDrift(const recount::DriftReport& report) {
    std::vector<std::string> rows;
    for (const recount::Drift& d : report.drifts)
        rows.push_back(db::utf8FromBig5(d.product) + (d.stockId ? ",STORE_QTY," + db::utf8FromBig5(*d.stockId) : ",PRODUCT,") +
                       "," + d.column + "," + d.stored.value_or("") + "," + d.recomputed.value_or(""));
    return rows;
}

// What a correction changed, in the same form.
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> result;
    for (const auto& [cell, value] : before)
        if (after.at(cell) != value) result.push_back(cell + "," + value + "," + after.at(cell));
    return result;
}

recount::DriftReport check(TestDatabase& database, const std::string& product) {
    return recount::checkDrift(database.connection(),
                               product.empty() ? std::nullopt : std::optional(db::big5FromUtf8(product)));
}

void correct(TestDatabase& database, const std::string& product) {
    db::Database engine(database.definitionFile());
    RecordingWindow window;
    recount::CorrectionRun run(engine,
                               product.empty() ? recount::RunScope::allProducts()
                                               : recount::RunScope::oneProduct(db::big5FromUtf8(product)),
                               window, window);
    run.prepare();
    run.onHand();
}

struct Scope {
    const char* name;
    std::string product; // UTF-8; empty: every product
    size_t balanceRows, products;
};
void PrintTo(const Scope& s, std::ostream* os) { *os << s.name; }

class DriftCheckScopes : public ::testing::TestWithParam<Scope> {
protected:
    DriftCheckScopes() { fillAwkwardRows(database); }
    TestDatabase database{"drift_check_scopes"};
};

// Each row with both ids is compared once, and the check lists exactly what the
// correction of the same scope then changes.
TEST_P(DriftCheckScopes, ListsWhatTheCorrectionChanges) {
    const recount::DriftReport report = check(database, GetParam().product);
    EXPECT_EQ(report.balanceRowsCompared, GetParam().balanceRows);
    EXPECT_EQ(report.productRowsCompared, GetParam().products);

    const auto before = quantities(database);
    correct(database, GetParam().product);
    const std::vector<std::string> expected = changed(before, quantities(database));
    EXPECT_FALSE(expected.empty());
    EXPECT_THAT(listedDrift(report), UnorderedElementsAreArray(expected));
    EXPECT_TRUE(check(database, GetParam().product).drifts.empty());
}

INSTANTIATE_TEST_SUITE_P(Scopes, DriftCheckScopes,
                         ::testing::Values(Scope{"AllProducts", "", 27, 8}, Scope{"RowsEverywhere", "T100", 6, 1},
                                           Scope{"KeepsNoStock", "C300", 6, 1}, Scope{"WithoutRows", "K400", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A product that keeps no stock is zeroed in every warehouse, the closed ones (that keep
// their balances otherwise) and those the list does not name included: the check lists
// those values with what a correction then writes, and the explanation of the closed
// warehouse gives the same figures.
TEST(DriftCheckTest, ClosedWarehouseAgreesWithTheCorrectionForAProductWithoutStock) {
    for (const std::string product : {"", "P000491"}) {
        SCOPED_TRACE(product.empty() ? "every product" : product);
        TestDatabase database{"drift_check_closed"};
        database.execScript(R"(
            INSERT INTO STOCK_ITEM VALUES ('A01', '總倉');
            INSERT INTO STOCK_ITEM VALUES ('ZZ/OLD', '舊倉');
            INSERT INTO PRODUCT VALUES ('P000491', '贈品', 'N', 'N', 0, 0, 0, 0);
            INSERT INTO PRODUCT VALUES ('P1', 'Pen', 'Y', 'N', 0, 13, 0, 2);
            INSERT INTO STORE_QTY VALUES ('P000491', 'A01', 0, 2, 0);
            INSERT INTO STORE_QTY VALUES ('P000491', 'ZZ/OLD', 0, -4, 1);
            INSERT INTO STORE_QTY VALUES ('P000491', 'Z9', 0, 3, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'A01', 6, 6, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'ZZ/OLD', 0, 7, 2);
        )");
        const recount::DriftReport report = check(database, product);
        const std::vector<std::string> listed = listedDrift(report);
        for (const char* value : {"P000491,STORE_QTY,ZZ/OLD,NOW_QTY,-4,0", "P000491,STORE_QTY,ZZ/OLD,LEND_QTY,1,0",
                                  "P000491,STORE_QTY,Z9,NOW_QTY,3,0"})
            EXPECT_THAT(listed, ::testing::Contains(value));

        const recount::BalanceExplanation closed =
            recount::explainBalance(database.connection(), "P000491", db::big5FromUtf8("ZZ/OLD"));
        ASSERT_EQ(closed.warehouses.size(), 1u);
        EXPECT_FALSE(closed.warehouses[0].recounted);
        EXPECT_EQ(closed.warehouses[0].onHand.value.stored, db::Value("-4"));
        EXPECT_EQ(closed.warehouses[0].onHand.value.recomputed, db::Value("0"));
        EXPECT_EQ(closed.warehouses[0].lent.value.recomputed, db::Value("0"));

        const auto before = quantities(database);
        correct(database, product);
        EXPECT_THAT(listed, UnorderedElementsAreArray(changed(before, quantities(database))));
        EXPECT_EQ(quantities(database).at("P1,STORE_QTY,ZZ/OLD,NOW_QTY"), "7");
    }
}

// Two balance rows of a product in one warehouse (a correction refuses to roll them up):
// both are compared; the all-products roll-up adds one row per listed warehouse, the
// single-product roll-up every row.
TEST(DriftCheckTest, TwoRowsInOneWarehouseCountOnceInTheAllProductsRollUp) {
    TestDatabase database{"drift_check_twice"};
    database.execScript(R"(
        INSERT INTO STOCK_ITEM VALUES ('W1', NULL);
        INSERT INTO STOCK_ITEM VALUES ('W2', NULL);
        INSERT INTO PRODUCT VALUES ('P1', 'Pen', 'Y', 'N', 0, 0, 0, 0);
        INSERT INTO STORE_QTY VALUES ('P1', 'W1', 2, 0, 0);
        INSERT INTO STORE_QTY VALUES ('P1', 'W1', 2, 0, 0);
        INSERT INTO STORE_QTY VALUES ('P1', 'W2', 1, 0, 0);
    )");
    // The on-hand total of W1 holds both rows' opening balances.
    const std::vector<std::string> rows{"P1,STORE_QTY,W1,NOW_QTY,0,4", "P1,STORE_QTY,W1,NOW_QTY,0,4",
                                        "P1,STORE_QTY,W2,NOW_QTY,0,1"};
    auto withTotals = [&](const char* now, const char* before) {
        std::vector<std::string> all = rows;
        all.push_back(std::string("P1,PRODUCT,,NOW_QTY,0,") + now);
        all.push_back(std::string("P1,PRODUCT,,BEFORE_QTY,0,") + before);
        return all;
    };
    const recount::DriftReport full = check(database, "");
    EXPECT_EQ(full.balanceRowsCompared, 3u);
    EXPECT_EQ(listedDrift(full), withTotals("5", "3"));
    EXPECT_EQ(listedDrift(check(database, "P1")), withTotals("9", "5"));
}

// The product master is read a page at a time: no product is left out or read twice
// where one page ends and the next begins.
TEST(DriftCheckTest, ComparesEveryProductOnceAcrossPages) {
    TestDatabase database{"drift_check_pages"};
    const int products = 20001;
    database.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(products) +
                  ") DO BEGIN INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, NOW_QTY, BEFORE_QTY, LEND_QTY) "
                  "VALUES ('P' || LPAD(:I, 5, '0'), 'Y', 1, 0, 0); I = I + 1; END END");
    const recount::DriftReport report = check(database, "");
    EXPECT_EQ(report.productRowsCompared, static_cast<size_t>(products));
    // Each product's NOW_QTY, once.
    std::set<std::string> drifted;
    for (const recount::Drift& d : report.drifts) drifted.insert(d.product + "," + d.column);
    EXPECT_EQ(report.drifts.size(), static_cast<size_t>(products));
    EXPECT_EQ(drifted.size(), static_cast<size_t>(products));
    EXPECT_TRUE(drifted.count("P00000,NOW_QTY") && drifted.count("P20000,NOW_QTY"));
}

} // namespace
