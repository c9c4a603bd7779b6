#include "recount/run/RollUps.h"

#include "recount/RecountError.h"
#include "recount/sql/BalanceStatements.h"
#include "recount/sql/RollUpStatements.h"

#include "db/TextCodec.h"
#include "recount/Texts.h"

namespace vornel::recount {
namespace {

// The set-based totals read every balance row of a pair as one value; a second row for a
// pair stops the roll-up before any total changes. Names the first such pair.
void refuseDuplicateBalanceRows(RecountContext& context) {
    const db::ResultSet pair = context.db.connection().execute(kDuplicateBalanceRow, {}, 1);
    if (pair.rowCount() == 0) return;
    std::string product = db::utf8FromBig5(pair.at(0, 0).value_or(""));
    std::string stock = db::utf8FromBig5(pair.at(0, 1).value_or(""));
    throw RecountError("Product '" + product + "' has more than one balance row in warehouse '" +
                       stock + "'; no total was changed");
}

// Reads, in one snapshot, every total that differs from its balances: `differences`
// returns the differences, then the product id, as `addition` takes them. The
// differences are then added to their totals, a group of products per short transaction
// that runs again as a whole when a till holds one of its rows.
// With `duplicatesColumn`, the query's last column counts the product's duplicate balance
// rows, and any of them stops the roll-up before a total changes.
void addTotalDifferences(RecountContext& context, BalanceWriter& writer, const std::string& differences,
                         const BalanceUpdate& addition, const db::Params& params = {},
                         bool duplicatesColumn = false) {
    db::ResultSet rows;
    context.db.connection().readOnly(
        [&](const db::SqlConnection::QueryFn& snapshot) { rows = snapshot(differences, params); });
    const size_t width = rows.columns().size() - (duplicatesColumn ? 1 : 0);
    for (size_t r = 0; r < rows.rowCount(); ++r) {
        if (duplicatesColumn && rows.at(r, width).value_or("0") != "0") {
            refuseDuplicateBalanceRows(context);
            throw RecountError("A product has more than one balance row in a warehouse; no total was changed");
        }
    }
    try {
        for (size_t r = 0; r < rows.rowCount(); ++r) {
            // The differences, then the product they go to.
            db::Params values;
            for (size_t c = 0; c < width; ++c) values.push_back(rows.at(r, c));
            writer.add(addition, std::move(values), "product '" + db::utf8FromBig5(rows.at(r, width - 1).value_or("")) + "'");
        }
    } catch (...) {
        writer.flushBeforeFailing();
        throw;
    }
    writer.flush();
}

// Zeroes `column` in every balance row of the products that keep no stock where it is not
// 0 already; the products come from one read, the writes go a list of them at a time.
void zeroNoStockBalances(RecountContext& context, BalanceWriter& writer, const char* column) {
    constexpr size_t kProductsPerStatement = 100;
    db::ResultSet products;
    context.db.connection().readOnly([&](const db::SqlConnection::QueryFn& snapshot) {
        products = snapshot(noStockProductsWithBalance(column), {});
    });
    for (size_t start = 0; start < products.rowCount(); start += kProductsPerStatement) {
        size_t n = std::min(kProductsPerStatement, products.rowCount() - start);
        db::Params ids;
        for (size_t r = start; r < start + n; ++r) ids.push_back(products.at(r, 0));
        writer.write(zeroBalancesOf(column, n), ids);
    }
}

} // namespace

bool targetKeepsNoStock(RecountContext& context) {
    const db::ResultSet product =
        context.db.connection().execute(kReadProduct, {context.scope.productId()}, 1);
    const size_t flag = product.column("STOCK_QTY");
    return product.rowCount() && hasNoStockFlag(product.at(0, flag));
}

void zeroTargetLent(RecountContext& context, BalanceWriter& writer) {
    const db::Params target{context.scope.productId()};
    writer.write(zeroOneProduct(kStoreQty, column::kLendQty), target);
    writer.write(zeroOneProduct(kProductTotals, column::kLendQty), target);
}

void zeroTargetOnHand(RecountContext& context, BalanceWriter& writer) {
    const db::Params target{context.scope.productId()};
    writer.write(zeroOneProduct(kStoreQty, column::kNowQty), target);
    writer.write(zeroOneProduct(kProductTotals, column::kNowQty), target);
    writer.write(standardCost(CostedProducts::Target), target);
}

void rollUpLentAllProducts(RecountContext& context, BalanceWriter& writer) {
    addTotalDifferences(context, writer, kLendTotalDifferences, addToProductTotal(column::kLendQty), {},
                        true);
    writer.write(zeroNoStockTotals(column::kLendQty), {});
    zeroNoStockBalances(context, writer, column::kLendQty);
    context.log.line(texts::stageDone());
}

void rollUpLentOneProduct(RecountContext& context, BalanceWriter& writer) {
    context.log.line(texts::kOneProductLentTotalLine);
    if (targetKeepsNoStock(context))
        zeroTargetLent(context, writer);
    else
        addTotalDifferences(context, writer, oneProductDifference(column::kLendQty),
                            addToProductTotal(column::kLendQty), {context.scope.productId()});
    context.log.line(texts::stageDone());
}

void rollUpOnHandAllProducts(RecountContext& context, BalanceWriter& writer) {
    context.log.line(texts::kZeroTotalsLine);
    context.log.line(texts::kAddWarehousesLine);
    addTotalDifferences(context, writer, kOnHandTotalDifferences, addToProductNowAndBeforeQty(), {}, true);
    writer.write(zeroNoStockTotals(column::kNowQty), {});
    context.log.line(texts::kZeroNoStockBalancesLine);
    zeroNoStockBalances(context, writer, column::kNowQty);
    // The totals above already hold 0 for products that keep no stock.
    context.log.line(texts::kZeroNoStockTotalsLine);
    context.log.line(texts::kStandardCostLine);
    writer.write(standardCost(CostedProducts::NoStockChanged), {});
    context.log.line(texts::stageDone());
}

void rollUpOnHandOneProduct(RecountContext& context, BalanceWriter& writer) {
    const db::Params target{context.scope.productId()};
    context.log.line(texts::kOneProductOnHandTotalLine);
    if (targetKeepsNoStock(context))
        zeroTargetOnHand(context, writer);
    else
        addTotalDifferences(context, writer, oneProductDifference(column::kNowQty),
                            addToProductTotal(column::kNowQty), target);
    context.log.line(texts::kOneProductBeforeTotalLine);
    addTotalDifferences(context, writer, oneProductDifference(column::kBeforeQty),
                        addToProductTotal(column::kBeforeQty), target);
    context.log.line(texts::kOneProductRollUpEndLine);
    context.log.line(texts::stageDone());
}

} // namespace vornel::recount
