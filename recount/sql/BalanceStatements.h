#pragma once

#include "recount/RunScope.h"
#include "recount/sql/BalanceUpdate.h"

#include <string>
#include <vector>

// The balances: the parts every write on a balance table is built from, a pass's reads and
// writes of STORE_QTY, and the rows a run deletes or refuses before it writes.
namespace vornel::recount {

// A write as one statement: UPDATE, SET, WHERE and ROWS 1 from its parts.
std::string updateText(const BalanceUpdate& update);
// The condition that names one row of `table` by its key columns, in their order.
std::string rowKey(const BalanceTable& table);
// The rows of one product, in either table.
inline std::string productKey() { return std::string(column::kProduct) + " = ?"; }
// `name` with the bound value added to it; a null counts as 0.
inline std::string addedTo(const char* name) { return std::string(name) + " = COALESCE(" + name + ", 0) + ?"; }
// The parameter columns `first`, then the key columns of `table`.
std::vector<const char*> withKey(const BalanceTable& table, std::vector<const char*> first);

// Stored balances of `column` in one warehouse (and the target product), one row per
// product whose rows there are not all exactly 0.
std::string storedBalances(const char* column, const RunScope& scope);

// A pass's write of `name` in one balance row: the value it recounted.
BalanceUpdate replaceBalance(const char* name);
// A correction as the difference seen in the pass's snapshot, so that postings committed
// since then stay in the balance. A null balance counts as 0.
BalanceUpdate addToBalance(const char* name);
// The passes' writes one statement a row, as the benchmark's every-row baseline sends them.
inline const std::string kWriteNowQty = updateText(replaceBalance(column::kNowQty));
inline const std::string kWriteLendQty = updateText(replaceBalance(column::kLendQty));

// Scrap lines without a product, deleted as the on-hand run begins. Lower case and doubled
// spaces included, this is the statement as the system has always sent it: keep it so.
inline constexpr const char* kDeleteProductlessScrap = " delete from  void_sub where prod_id is null ";
// The rows it deletes, whole, for the journal.
inline constexpr const char* kProductlessScrapRows = "SELECT * FROM VOID_SUB WHERE PROD_ID IS NULL";

// The set-based roll-ups read every balance row of a pair as one value: a product with
// more than one row in a listed warehouse stops them. The first such pair, to name it.
inline constexpr const char* kDuplicateBalanceRow =
    "SELECT FIRST 1 S.PROD_ID, S.STOCK_ID FROM STORE_QTY S "
    "WHERE S.STOCK_ID IN (SELECT STOCK_ID FROM STOCK_ITEM) AND S.PROD_ID IN (SELECT PROD_ID FROM PRODUCT) "
    "GROUP BY S.PROD_ID, S.STOCK_ID HAVING COUNT(*) > 1";
// Every such pair, with its rows, for a correction to refuse before it writes.
inline constexpr const char* kDuplicateBalanceRows =
    "SELECT S.PROD_ID, S.STOCK_ID, COUNT(*) FROM STORE_QTY S "
    "WHERE S.STOCK_ID IN (SELECT STOCK_ID FROM STOCK_ITEM) AND S.PROD_ID IN (SELECT PROD_ID FROM PRODUCT) "
    "GROUP BY S.PROD_ID, S.STOCK_ID HAVING COUNT(*) > 1 ORDER BY 1, 2";

} // namespace vornel::recount
