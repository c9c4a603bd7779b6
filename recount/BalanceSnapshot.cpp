#include "recount/BalanceSnapshot.h"

namespace vornel::recount {

BalanceSnapshot::BalanceSnapshot(RecountContext& context, const char* column)
    : everyRow_(context.strategy == WriteStrategy::EveryRow) {
    if (everyRow_) return;
    auto& connection = context.db.SQLConnection1;
    form_ = readColumnForm(connection, "STORE_QTY", column);
    std::string query = std::string("SELECT PROD_ID, ") + column +
                        " FROM STORE_QTY WHERE STOCK_ID = ?";
    db::Params params{context.state.currentStockId};
    if (context.singleProductMode()) {
        query += " AND PROD_ID = ?";
        params.push_back(context.state.targetProduct);
    }
    db::ResultSet stored = connection.execute(query, params);
    rows_.reserve(stored.rowCount());
    for (size_t i = 0; i < stored.rowCount(); ++i) {
        const db::Value& product = stored.at(i, 0);
        const db::Value& value = stored.at(i, 1);
        // A write keyed on a null id matches nothing; such rows never change.
        if (!product) continue;
        auto [it, inserted] = rows_.try_emplace(*product, Stored{value.value_or(""), value.has_value()});
        if (!inserted && (!value || *value != it->second.value)) it->second.uniform = false;
    }
}

bool BalanceSnapshot::needsWrite(const std::string& product, const std::string& newText) const {
    if (everyRow_) return true;
    auto stored = storedForm(newText, form_);
    // What the server makes of it is unknown here (or it refuses it): let it decide.
    if (!stored) return true;
    auto it = rows_.find(product);
    if (it == rows_.end()) return false;
    return !it->second.uniform || it->second.value != *stored;
}

} // namespace vornel::recount
