#include "recount/RollUps.h"

#include "recount/JournaledWrite.h"
#include "recount/RecountError.h"
#include "recount/Statements.h"

#include "db/TextCodec.h"
#include "recount/Texts.h"
#include "recount/WarehouseLoop.h"

namespace vornel::recount {
namespace {

void run(RecountContext& context, const char* statement, const db::Params& params = {}) {
    context.db.statements().run({statement}, params);
}

// Adds each listed warehouse's balance to the product totals, one statement per column
// and warehouse; ids with "/" count like all others.
void addEveryWarehouse(RecountContext& context, std::initializer_list<const char*> statements) {
    openWarehouseList(context);
    auto& list = context.db.warehouseList();
    for (list.first(); !list.eof(); list.next()) {
        std::string stockId = list.fieldAsText("STOCK_ID");
        for (const char* statement : statements) run(context, statement, {stockId});
    }
}

bool everyRow(const RecountContext& context) { return context.strategy == WriteStrategy::EveryRow; }

// The set-based totals read every balance row of a pair as one value; a second row for a
// pair stops the roll-up before any total changes. Names the first such pair.
void refuseDuplicateBalanceRows(RecountContext& context) {
    auto& query = context.db.statements();
    query.openQuery({sql::kDuplicateBalanceRow});
    if (query.isEmpty()) return;
    std::string product = db::utf8FromBig5(query.fieldAsText(0));
    std::string stock = db::utf8FromBig5(query.fieldAsText(1));
    query.close();
    throw RecountError("Product '" + product + "' has more than one balance row in warehouse '" +
                       stock + "'; no total was changed");
}

// Product totals written in one short transaction: a till waits on a total at most for
// this many keyed updates and one commit.
constexpr size_t kTotalsPerTransaction = 50;

// Reads, in one snapshot, every total that differs from its balances: `differences`
// returns the differences, then the product id, as `addition` takes them. The
// differences are then added to their totals, a group of products per short transaction
// that runs again as a whole when a till holds one of its rows.
// With `duplicatesColumn`, the query's last column counts the product's duplicate balance
// rows, and any of them stops the roll-up before a total changes.
void addTotalDifferences(RecountContext& context, const std::string& differences,
                         const std::string& addition, std::initializer_list<const char*> columns,
                         const db::Params& params = {}, bool duplicatesColumn = false) {
    db::ResultSet rows;
    context.db.connection().readOnly(
        [&](const db::SqlConnection::QueryFn& snapshot) { rows = snapshot(differences, params); });
    const size_t width = rows.columns().size() - (duplicatesColumn ? 1 : 0);
    std::vector<db::Params> writes;
    for (size_t r = 0; r < rows.rowCount(); ++r) {
        if (duplicatesColumn && rows.at(r, width).value_or("0") != "0") {
            refuseDuplicateBalanceRows(context);
            throw RecountError("A product has more than one balance row in a warehouse; no total was changed");
        }
        db::Params& values = writes.emplace_back();
        for (size_t c = 0; c < width; ++c) values.push_back(rows.at(r, c));
    }
    journaledKeyedWrites(context.db, context.journal, addition, writes, "PRODUCT", columns,
                         kTotalsPerTransaction);
}

// Zeroes `column` in every balance row of the products that keep no stock where it is not
// 0 already; the products come from one read, the writes go a list of them at a time.
void zeroNoStockBalances(RecountContext& context, const std::string& column) {
    constexpr size_t kProductsPerStatement = 100;
    db::ResultSet products;
    context.db.connection().readOnly([&](const db::SqlConnection::QueryFn& snapshot) {
        products = snapshot(sql::noStockProductsWithBalance(column), {});
    });
    for (size_t start = 0; start < products.rowCount(); start += kProductsPerStatement) {
        size_t n = std::min(kProductsPerStatement, products.rowCount() - start);
        db::Params ids;
        for (size_t r = start; r < start + n; ++r) ids.push_back(products.at(r, 0));
        journaledWrite(context, {sql::zeroBalancesOf(column, n)}, ids, "STORE_QTY", {column.c_str()});
    }
}

std::string targetStockFlag(RecountContext& context) {
    auto& query = context.db.statements();
    query.openQuery({sql::kReadProduct}, {context.targetProduct()});
    return query.fieldByNameAsText("STOCK_QTY");
}

} // namespace

void rollUpLentAllProducts(RecountContext& context) {
    if (!everyRow(context)) {
        addTotalDifferences(context, sql::kLendTotalDifferences, sql::addToProductTotal("LEND_QTY"),
                            {"LEND_QTY"}, {}, true);
        journaledWrite(context, {sql::kZeroNoStockProductLendQtyChanged}, {}, "PRODUCT", {"LEND_QTY"});
        zeroNoStockBalances(context, "LEND_QTY");
        context.log.line(texts::stageDone());
        return;
    }
    run(context, sql::kZeroProductLendQty);
    addEveryWarehouse(context, {sql::kAddWarehouseLendQty});
    run(context, sql::kZeroNoStockLendQty);
    run(context, sql::kZeroNoStockProductLendQty);
    context.log.line(texts::stageDone());
}

void rollUpLentOneProduct(RecountContext& context) {
    const db::Params target{context.targetProduct()};
    context.log.line(sql::kQtyReset2);
    if (targetStockFlag(context) == "N") {
        journaledWrite(context, {sql::kZeroOneProductStoreLendQty}, target, "STORE_QTY", {"LEND_QTY"});
        journaledWrite(context, {sql::kZeroOneProductLendQty}, target, "PRODUCT", {"LEND_QTY"});
    } else if (everyRow(context)) {
        run(context, sql::kSumOneProductLendQty, target);
    } else {
        addTotalDifferences(context, sql::oneProductDifference("LEND_QTY"), sql::addToProductTotal("LEND_QTY"),
                            {"LEND_QTY"}, target);
    }
    context.log.line(texts::stageDone());
}

void rollUpOnHandAllProducts(RecountContext& context) {
    if (!everyRow(context)) {
        context.log.line(sql::kQty1);
        context.log.line(sql::kQty2);
        addTotalDifferences(context, sql::kOnHandTotalDifferences, sql::kAddProductNowAndBeforeQty,
                            {"NOW_QTY", "BEFORE_QTY"}, {}, true);
        journaledWrite(context, {sql::kZeroNoStockProductNowQtyChanged}, {}, "PRODUCT", {"NOW_QTY"});
        context.log.line(sql::kQty3);
        zeroNoStockBalances(context, "NOW_QTY");
        // The totals above already hold 0 for products that keep no stock.
        context.log.line(sql::kQty51);
        context.log.line(sql::kQty6);
        journaledWrite(context,
                       {sql::kStdCostLine1, sql::kStdCostLine2, sql::kStdCostLine3, sql::kStdCostLine4,
                        sql::kStdCostChangedLine5},
                       {}, "PRODUCT", {"STD_COST"});
        context.log.line(texts::stageDone());
        return;
    }
    context.log.line(sql::kQty1);
    run(context, sql::kZeroProductTotals);
    context.log.line(sql::kQty2);
    addEveryWarehouse(context, {sql::kAddWarehouseNowQty, sql::kAddWarehouseBeforeQty});
    context.log.line(sql::kQty3);
    run(context, sql::kZeroNoStockNowQty);
    context.log.line(sql::kQty51);
    run(context, sql::kZeroNoStockProductNowQty);
    context.log.line(sql::kQty6);
    context.db.statements().run(
        {sql::kStdCostLine1, sql::kStdCostLine2, sql::kStdCostLine3, sql::kStdCostLine4});
    context.log.line(texts::stageDone());
}

void rollUpOnHandOneProduct(RecountContext& context) {
    const db::Params target{context.targetProduct()};
    context.log.line(sql::kQtyReset);
    if (targetStockFlag(context) == "N") {
        journaledWrite(context, {sql::kZeroOneProductStoreNowQty}, target, "STORE_QTY", {"NOW_QTY"});
        journaledWrite(context, {sql::kZeroOneProductNowQty}, target, "PRODUCT", {"NOW_QTY"});
        journaledWrite(context,
                       {sql::kStdCostLine1, sql::kStdCostLine2, sql::kStdCostOneProductLine3,
                        sql::kStdCostLine4},
                       target, "PRODUCT", {"STD_COST"});
    } else if (everyRow(context)) {
        run(context, sql::kSumOneProductNowQty, target);
    } else {
        addTotalDifferences(context, sql::oneProductDifference("NOW_QTY"), sql::addToProductTotal("NOW_QTY"),
                            {"NOW_QTY"}, target);
    }

    context.log.line(sql::kBeforeQtyReset);
    if (everyRow(context)) {
        auto& query = context.db.statements();
        query.openQuery({sql::kSumOneProductBeforeQty}, target);
        std::string beforeQty = query.fieldAsText(0);
        query.close();
        run(context, sql::kWriteOneProductBeforeQty, {beforeQty, context.targetProduct()});
    } else {
        addTotalDifferences(context, sql::oneProductDifference("BEFORE_QTY"),
                            sql::addToProductTotal("BEFORE_QTY"), {"BEFORE_QTY"}, target);
    }

    context.log.line(sql::kTempFileReset);
    context.log.line(texts::stageDone());
}

} // namespace vornel::recount
