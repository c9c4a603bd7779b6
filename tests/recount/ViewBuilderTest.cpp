/*
 * Pins the SQL text of the view builder line by line, without a server. Element 0 of a definition
 * is the CREATE line and each further element is one branch, so the indexes below are branch
 * positions. The last test ties the views to the drift check by rewriting each view branch into
 * the form the check must send.
 */
#include "db/TextCodec.h"
#include "db/Value.h"
#include "recount/sql/ViewBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vornel;
using recount::ViewScope;

TEST(ViewBuilder, OnHandViewListsTheSourcesInOrder) {
    ViewScope scope{"W1", recount::RunScope::allProducts()};
    db::Lines whole = recount::onHandViewDefinition("VIEW_W1", scope, 0);
    ASSERT_EQ(whole.size(), 22u); // the CREATE line and 21 sources
    EXPECT_EQ(whole[0], "CREATE VIEW \"VIEW_W1\" (PROD_ID, STOCK_ID, QTY, FLAG) AS");
    EXPECT_EQ(db::utf8FromBig5(whole[1]),
              "SELECT PROD_ID, STOCK_ID, BEFORE_QTY, CAST('期初' AS VARCHAR(10)) FROM STORE_QTY "
              "WHERE STOCK_ID = 'W1'");
    // Sales leave the warehouse, so their sum is negated: an opening balance of 10 and a sale of 2
    // add up to 8.
    EXPECT_EQ(db::utf8FromBig5(whole[2]),
              "UNION ALL SELECT PROD_ID, STOCK_ID, CAST(SUM(QTY + GIVE_QTY) * -1 AS DOUBLE PRECISION), "
              "CAST('銷售' AS VARCHAR(10)) FROM SAL_SUB WHERE STOCK_ID = 'W1' AND BILL_DATE >= "
              "'0000/01/01' GROUP BY PROD_ID, STOCK_ID");
    EXPECT_NE(db::utf8FromBig5(whole[10]).find("FROM POS_SUB_DET WHERE STOCK_ID = 'W1' AND SAL_DATE >= "
                                               "'0000/01/01' AND D_PROD_ID <> '' GROUP BY D_PROD_ID"),
              std::string::npos);

    // With 1 there are 23 branches, two more than with 0. QTY + GIVE_QTY was one sum at index 2;
    // GIVE_QTY now has its own at index 3, which moves the branches after it.
    db::Lines split = recount::onHandViewDefinition("VIEW_W1", scope, 1);
    ASSERT_EQ(split.size(), 24u);
    EXPECT_NE(split[3].find("SUM(GIVE_QTY) AS DOUBLE"), std::string::npos);
    EXPECT_NE(split[4].find("SELECT PROD_ID, ASTOCK_ID, CAST(SUM(ASTOCK_QTY) AS DOUBLE PRECISION)"),
              std::string::npos);
    EXPECT_NE(split[5].find("WHERE BSTOCK_ID = 'W1'"), std::string::npos);
}

TEST(ViewBuilder, OutsideValuesStayLiteralsAndTheNameAnIdentifier) {
    ViewScope scope{"W'1\"--;", recount::RunScope::oneProduct("P'; DROP TABLE PRODUCT --")};
    db::Lines lent = recount::lentViewDefinition("VIEW_LW'1\"--;", scope);
    ASSERT_EQ(lent.size(), 3u);
    // An identifier doubles the double quote and leaves the single one; the literals below do the
    // reverse.
    EXPECT_EQ(lent[0], "CREATE VIEW \"VIEW_LW'1\"\"--;\" (PROD_ID, STOCK_ID, QTY) AS");
    EXPECT_EQ(lent[1],
              "SELECT PROD_ID, STOCK_ID, CAST(SUM(QTY) * -1 AS DOUBLE PRECISION) FROM LEND_SUB "
              "WHERE STOCK_ID = 'W''1\"--;' AND BILL_DATE >= '0000/01/01' AND PROD_ID = "
              "'P''; DROP TABLE PRODUCT --' GROUP BY PROD_ID, STOCK_ID");
    // Searching backwards from position 0 can match only at the start of the line.
    EXPECT_EQ(lent[2].rfind("UNION ALL SELECT PROD_ID, STOCK_ID, CAST(SUM(QTY) AS DOUBLE PRECISION) FROM LENDBK_SUB", 0), 0u);
}

// The drift check sums the very branches the views hold, in the statement a pass sends
// for its view's sums.
TEST(ViewBuilder, TotalsPerProductOfAViewOrOfItsSourcesAlike) {
    ViewScope scope{"W1", recount::RunScope::oneProduct("P'1")};
    // The view name comes in already quoted, while the ids are bound, so P'1 stays as it is. The
    // params must follow the order of the question marks: warehouse, then product.
    recount::BoundQuery overView = recount::totalsPerProduct({"\"VIEW_W1\""}, scope);
    EXPECT_EQ(overView.lines, (db::Lines{"SELECT PROD_ID, SUM(QTY) AS QTY FROM \"VIEW_W1\" WHERE STOCK_ID = ?",
                                         " AND PROD_ID = ?", " GROUP BY PROD_ID"}));
    EXPECT_EQ(overView.params, (db::Params{"W1", "P'1"}));

    db::Lines view = recount::onHandViewDefinition("V", scope, 1);
    recount::BoundQuery overSources = recount::movementTotals(recount::onHandSources(1), scope);
    // The opening line takes the place of the CREATE line, so the branches keep their indexes and
    // line i can be compared with line i.
    ASSERT_EQ(overSources.lines.size(), view.size() + 3);
    EXPECT_EQ(overSources.lines.front(), "SELECT PROD_ID, SUM(QTY) AS QTY FROM (");
    for (size_t i = 1; i < view.size(); ++i) {
        // The same branch, less the flag column only a view's reader shows.
        std::string branch = view[i];
        // The quote in the search text tells the flag's CAST from CAST(SUM(. Every branch needs a
        // flag here: without one, erase would throw std::out_of_range.
        size_t flag = branch.find(", CAST('");
        branch.erase(flag, branch.find(" FROM ") - flag);
        // The same date test, on the date's text so that no date index serves it.
        for (const char* date : {"BILL_DATE", "SAL_DATE"})
            if (size_t at = branch.find(std::string(date) + " >= "); at != std::string::npos)
                branch.insert(at + std::strlen(date), " || ''");
        EXPECT_EQ(overSources.lines[i], branch);
    }
    EXPECT_EQ(overSources.lines[view.size()],
              ") AS MOVEMENTS (PROD_ID, STOCK_ID, QTY) WHERE STOCK_ID = ?");
    EXPECT_EQ(overSources.params, overView.params);
}
