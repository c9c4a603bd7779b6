#include "tests/batch/DriftedStock.h"
#include "tests/recount/RecordingProgress.h"

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/check/BalanceExplanation.h"
#include "recount/check/DriftCheck.h"
#include "recount/run/CorrectionRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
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
    return recount::checkDrift(database.connection(), product.empty()
                                                          ? recount::RunScope::allProducts()
                                                          : recount::RunScope::oneProduct(db::big5FromUtf8(product)));
}

void correct(TestDatabase& database, const std::string& product) {
    db::Database engine(database.definitionFile());
    RecordingProgress window;
    recount::CorrectionRun run(engine,
                               product.empty() ? recount::RunScope::allProducts()
                                               : recount::RunScope::oneProduct(db::big5FromUtf8(product)),
                               window, window);
    run.prepare();
    run.correct();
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

// The roll-ups and the standard cost are written twice: set-based in SQL for the
// correction (recount/sql/RollUpStatements.h) and in C++ for the drift check and the
// explanation, which recompute them inside one read (recount/check/CorrectionRules.h).
// One product per case, each with balance rows in a recounted warehouse, a listed one
// with "/" and one the list does not name.
struct RollUpCase {
    const char* product;
    const char* stockQty; // SQL: 'N' keeps no stock
    const char* ms;       // SQL: 'Y' costed from the bill of materials
    std::vector<const char*> billLines;
    bool nulls;     // balances and totals stored as null
    bool documents; // a purchase of 3 and a lending of 1 in W1
    // NOW_QTY, BEFORE_QTY, LEND_QTY and STD_COST (stored: 9) after a correction of every
    // product, and after one of the product alone ("" for null).
    std::array<const char*, 4> everyProduct, productAlone;
};
const std::vector<RollUpCase> kRollUpCases{
    {"KEEPS", "'Y'", "'N'", {"1.25"}, false, true, {"9", "3", "0", "9"}, {"16", "7", "2", "9"}},
    {"KEEPS_COSTED", "'Y'", "'Y'", {"1.25", "0.5"}, false, true, {"9", "3", "0", "9"}, {"16", "7", "2", "9"}},
    {"NOSTOCK_COSTED", "'N'", "'Y'", {"1.25", "0.5"}, false, true, {"0", "3", "0", "1.75"}, {"0", "7", "0", "1.75"}},
    {"NOSTOCK_NO_BILL", "'N'", "'Y'", {}, true, true, {"0", "0", "0", ""}, {"0", "0", "0", ""}},
    {"NOSTOCK_NOT_COSTED", "'N'", "'N'", {"1.25"}, false, false, {"0", "3", "0", "9"}, {"0", "7", "0", "9"}},
    {"NOSTOCK_MS_NULL", "'N'", "NULL", {"1.25"}, true, false, {"0", "0", "0", "9"}, {"0", "0", "0", "9"}},
    {"FLAG_NULL", "NULL", "'Y'", {"2"}, true, true, {"3", "0", "-1", "9"}, {"3", "0", "-1", "9"}},
    {"NULLS_ONLY", "'Y'", "'N'", {}, true, false, {"0", "0", "0", "9"}, {"0", "0", "0", "9"}},
};
const char* const kProductTotals[] = {"NOW_QTY", "BEFORE_QTY", "LEND_QTY", "STD_COST"};

void fillRollUpCases(TestDatabase& database) {
    std::string script = "INSERT INTO STOCK_ITEM VALUES ('W1', '總倉');\n"
                         "INSERT INTO STOCK_ITEM VALUES ('W2/OLD', '舊倉');\n";
    for (const RollUpCase& c : kRollUpCases) {
        const std::string id = std::string("'") + c.product + "'";
        script += "INSERT INTO PRODUCT VALUES (" + id + ", NULL, " + c.stockQty + ", " + c.ms + ", 9, " +
                  (c.nulls ? "NULL, NULL, NULL" : "1, 1, 1") + ");\n";
        for (const auto& [stock, values] : {std::pair{"W1", "1, 0, 0"}, {"W2/OLD", "2, 5, 1"}, {"W9", "4, 7, 2"}})
            script += "INSERT INTO STORE_QTY VALUES (" + id + ", '" + stock + "', " +
                      (c.nulls ? "NULL, NULL, NULL" : values) + ");\n";
        for (const char* amount : c.billLines)
            script += "INSERT INTO PD_BOM VALUES (" + id + ", 'C', " + amount + ");\n";
        if (c.documents)
            script += "INSERT INTO INSTORAGE_SUB VALUES (" + id + ", 'W1', 3, 0, '2024/01/02');\n"
                      "INSERT INTO LEND_SUB VALUES (" + id + ", 'W1', 1, '2024/01/02');\n";
    }
    database.execScript(script);
}

// The cell of quantities() that a drift names.
std::string cellOf(const recount::Drift& d) {
    const std::string table = d.stockId ? ",STORE_QTY," + db::utf8FromBig5(*d.stockId) : ",PRODUCT,";
    return db::utf8FromBig5(d.product) + table + "," + d.column;
}

// Every product (""), or one case's product alone.
class RollUpRulesAgree : public ::testing::TestWithParam<std::string> {};

// Each value the check recomputes, and each total the explanation gives, is the value the
// correction of the same scope then writes; the product master ends as the table says.
TEST_P(RollUpRulesAgree, CheckRecomputesWhatTheCorrectionWrites) {
    const std::string product = GetParam();
    TestDatabase database{"roll_up_rules"};
    fillRollUpCases(database);

    std::map<std::string, std::string> recomputed = quantities(database);
    for (const recount::Drift& d : check(database, product).drifts)
        recomputed.at(cellOf(d)) = d.recomputed.value_or("");
    std::map<std::string, recount::BalanceExplanation> explained;
    for (const RollUpCase& c : kRollUpCases)
        if (product.empty() || product == c.product)
            explained[c.product] = recount::explainBalance(database.connection(), c.product);

    correct(database, product);
    const std::map<std::string, std::string> written = quantities(database);
    for (const auto& [cell, value] : written) EXPECT_EQ(recomputed.at(cell), value) << cell;

    for (const auto& [id, e] : explained) {
        const RollUpCase& c = *std::find_if(kRollUpCases.begin(), kRollUpCases.end(),
                                            [&, id = id](const RollUpCase& k) { return id == k.product; });
        const std::array<const char*, 4>& expected = product.empty() ? c.everyProduct : c.productAlone;
        const std::string master = id + ",PRODUCT,,";
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(written.at(master + kProductTotals[i]), expected[i]) << id << " " << kProductTotals[i];
        // The explanation gives a product's totals after either correction.
        const recount::ProductTotal* totals[] = {&e.now, &e.before, &e.lend};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ((product.empty() ? totals[i]->fullCorrection : totals[i]->value.recomputed).value_or(""),
                      written.at(master + kProductTotals[i]))
                << id << " " << kProductTotals[i];
        EXPECT_EQ(e.stdCost ? e.stdCost->recomputed.value_or("") : std::string("9"), written.at(master + "STD_COST"))
            << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Scopes, RollUpRulesAgree, ::testing::ValuesIn([] {
                             std::vector<std::string> scopes{""};
                             for (const RollUpCase& c : kRollUpCases) scopes.push_back(c.product);
                             return scopes;
                         }()),
                         [](const auto& info) { return info.param.empty() ? "EveryProduct" : info.param; });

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
