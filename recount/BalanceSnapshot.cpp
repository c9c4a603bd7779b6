#include "recount/BalanceSnapshot.h"

namespace vornel::recount {

BalanceSnapshot::BalanceSnapshot(RecountContext& context, const char* column)
    : everyRow_(context.strategy == WriteStrategy::EveryRow) {
    if (everyRow_) return;
    auto& connection = context.db.SQLConnection1;
    form_ = readColumnForm(connection, "STORE_QTY", column);
    zero_ = storedForm("0", form_).value_or("0");
    // One row per product whose rows here are not all exactly 0: a product absent from it
    // has only zero rows, or none. Most lent balances are 0, so this stays small.
    const std::string c(column);
    std::string query = "SELECT PROD_ID, MIN(" + c + "), MAX(" + c + "), COUNT(*), COUNT(" + c +
                        ") FROM STORE_QTY WHERE STOCK_ID = ?";
    db::Params params{context.state.currentStockId};
    if (context.singleProductMode()) {
        query += " AND PROD_ID = ?";
        params.push_back(context.state.targetProduct);
    }
    query += " GROUP BY PROD_ID HAVING MIN(" + c + ") <> 0 OR MAX(" + c +
             ") <> 0 OR COUNT(*) <> COUNT(" + c + ")";
    db::ResultSet stored = connection.execute(query, params);
    // The roll-ups zero every balance of a product that keeps no stock, whatever the pass
    // wrote, so the pass need not write them.
    db::ResultSet noStock = connection.execute("SELECT PROD_ID FROM PRODUCT WHERE STOCK_QTY = 'N'");
    for (size_t i = 0; i < noStock.rowCount(); ++i)
        if (noStock.at(i, 0)) noStock_.insert(*noStock.at(i, 0));
    rows_.reserve(stored.rowCount());
    for (size_t i = 0; i < stored.rowCount(); ++i) {
        const db::Value& product = stored.at(i, 0);
        // A write keyed on a null id matches nothing; such rows never change.
        if (!product) continue;
        const db::Value& least = stored.at(i, 1);
        bool uniform = least && least == stored.at(i, 2) && stored.at(i, 3) == stored.at(i, 4);
        rows_.emplace(*product, Stored{least.value_or(""), uniform});
    }
}

bool BalanceSnapshot::needsWrite(const std::string& product, const std::string& newText) const {
    if (everyRow_) return true;
    if (noStock_.count(product)) return false;
    auto stored = storedForm(newText, form_);
    // What the server makes of it is unknown here (or it refuses it): let it decide.
    if (!stored) return true;
    auto it = rows_.find(product);
    // Only zero rows here, or none: a write of zero changes nothing, and a write that
    // matches no row is harmless.
    if (it == rows_.end()) return *stored != zero_;
    return !it->second.uniform || it->second.value != *stored;
}

} // namespace vornel::recount
