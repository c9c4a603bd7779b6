/*
 * Posts each document as three parameterised statements run inside one connection transaction. The
 * two public operations differ only in the SQL they pass on; the shared routine owns the retry
 * loop and both counters.
 */
#include "support/Till.h"

#include "db/DbError.h"

#include <chrono>
#include <thread>

namespace vornel::support {

Till::Till(const std::filesystem::path& definitionFile) : connection_(definitionFile) {}

void Till::sell(const std::string& product, const std::string& stock, int quantity) {
    post("INSERT INTO SAL_SUB (PROD_ID, STOCK_ID, QTY, GIVE_QTY, BILL_DATE) VALUES (?, ?, ?, 0, '2024/06/01')",
         "UPDATE STORE_QTY SET NOW_QTY = NOW_QTY - ? WHERE PROD_ID = ? AND STOCK_ID = ?",
         "UPDATE PRODUCT SET NOW_QTY = NOW_QTY - ? WHERE PROD_ID = ?", product, stock, quantity);
}

void Till::lend(const std::string& product, const std::string& stock, int quantity) {
    post("INSERT INTO LEND_SUB (PROD_ID, STOCK_ID, QTY, BILL_DATE) VALUES (?, ?, ?, '2024/06/01')",
         "UPDATE STORE_QTY SET LEND_QTY = LEND_QTY - ? WHERE PROD_ID = ? AND STOCK_ID = ?",
         "UPDATE PRODUCT SET LEND_QTY = LEND_QTY - ? WHERE PROD_ID = ?", product, stock, quantity);
}

// The value lists fix the placeholder order of each text: product, stock, quantity for the line,
// then quantity first for the balance and the total.
void Till::post(const char* line, const char* balance, const char* total,
                const std::string& product, const std::string& stock, int quantity) {
    const std::string q = std::to_string(quantity);
    for (;;) {
        try {
            connection_.transaction([&](const db::SqlConnection::QueryFn& query) {
                query(line, {product, stock, q});
                query(balance, {q, product, stock});
                query(total, {q, product});
            });
            // Reached only when the transaction has returned, so a document counts once however
            // many tries it took.
            ++postings_;
            return;
        } catch (const db::DbError& e) {
            // Conflicts are retried without limit; another error goes to the caller.
            if (!e.isConcurrencyConflict()) throw;
            ++conflicts_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace vornel::support
