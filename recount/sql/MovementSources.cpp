/*
 * Builds the tables of stock movements that make up a balance, as plain data for rendering into
 * SQL elsewhere. Two on-hand lists differ just in how sales returns are booked, and a third holds
 * lending. The lists are function-local statics, built on first use and handed out by const
 * reference, so callers share them for the life of the program. documentTables derives its names
 * from these lists, so a source added to one of them appears there without a second edit.
 */
#include "recount/sql/MovementSources.h"

#include <algorithm>

namespace vornel::recount {
namespace {

std::vector<MovementSource> onHand(bool splitReturns) {
    std::vector<MovementSource> s;
    // The opening balance has no date column, and its last flag makes documentTables leave
    // STORE_QTY out.
    s.push_back({"期初", "STORE_QTY", "PROD_ID", "STOCK_ID", {"BEFORE_QTY"}, +1, nullptr, false, true});
    s.push_back({"銷售", "SAL_SUB", "PROD_ID", "STOCK_ID", {"QTY", "GIVE_QTY"}, -1, "BILL_DATE"});
    if (!splitReturns) {
        s.push_back({"銷退", "SALBK_SUB", "PROD_ID", "STOCK_ID", {"QTY", "GIVE_QTY"}, +1, "BILL_DATE"});
    } else {
        // Split returns spread one line over up to three warehouses: GIVE_QTY 1, ASTOCK_QTY 3 and
        // BSTOCK_QTY 2 add 1 to STOCK_ID, 3 to ASTOCK_ID and 2 to BSTOCK_ID. QTY is not summed in
        // this form.
        s.push_back({"銷退", "SALBK_SUB", "PROD_ID", "STOCK_ID", {"GIVE_QTY"}, +1, "BILL_DATE"});
        s.push_back({"銷退", "SALBK_SUB", "PROD_ID", "ASTOCK_ID", {"ASTOCK_QTY"}, +1, "BILL_DATE"});
        s.push_back({"銷退", "SALBK_SUB", "PROD_ID", "BSTOCK_ID", {"BSTOCK_QTY"}, +1, "BILL_DATE"});
    }
    s.push_back({"進貨", "INSTORAGE_SUB", "PROD_ID", "STOCK_ID", {"QTY", "GIVE_QTY"}, +1, "BILL_DATE"});
    s.push_back({"進退", "INSTORAGEBK_SUB", "PROD_ID", "STOCK_ID", {"QTY", "GIVE_QTY"}, -1, "BILL_DATE"});
    // One MOVE_SUB row feeds both transfer sources: QTY 5 takes 5 from S_STOCKID and adds 5 to
    // T_STOCKID, so the two entries must keep the same column and opposite signs.
    s.push_back({"調撥出", "MOVE_SUB", "PROD_ID", "S_STOCKID", {"QTY"}, -1, "BILL_DATE"});
    s.push_back({"調撥入", "MOVE_SUB", "PROD_ID", "T_STOCKID", {"QTY"}, +1, "BILL_DATE"});
    s.push_back({"調整", "CHGQTY_SUB", "PROD_ID", "STOCK_ID", {"E_QTY"}, +1, "BILL_DATE"});
    s.push_back({"銷售門市", "POS_SUB", "PROD_ID", "STOCK_ID", {"SAL_QTY"}, -1, "SAL_DATE"});
    s.push_back({"銷售門二", "POS_SUB_DET", "D_PROD_ID", "STOCK_ID", {"T_SALQTY"}, -1, "SAL_DATE", true});
    s.push_back({"門市兌換", "POSCHANGE_SUB", "PROD_ID", "STOCK_ID", {"SAL_QTY"}, -1, "SAL_DATE"});
    s.push_back({"領料", "TAKEITEM_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, -1, "BILL_DATE"});
    s.push_back({"退料", "TAKEITEMBK_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, +1, "BILL_DATE"});
    s.push_back({"完工", "END_WORK", "PROD_ID", "STOCK_ID", {"PASS_RQTY"}, +1, "BILL_DATE"});
    s.push_back({"撥出", "TRNOUT_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, -1, "BILL_DATE"});
    s.push_back({"撥入", "TRNIN_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, +1, "BILL_DATE"});
    s.push_back({"銷售二", "SAL_SUB_DET", "D_PROD_ID", "STOCK_ID", {"T_SALQTY"}, -1, "BILL_DATE"});
    s.push_back({"銷售二", "SALBK_SUB_DET", "D_PROD_ID", "STOCK_ID", {"T_SALQTY"}, +1, "BILL_DATE"});
    s.push_back({"報廢", "VOID_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, -1, "BILL_DATE"});
    s.push_back({"加工出庫", "ASMPROD_SRCSUB", "PROD_ID", "STOCK_ID", {"QTY"}, -1, "BILL_DATE"});
    s.push_back({"加工入庫", "ASMPROD_TARSUB", "PROD_ID", "STOCK_ID", {"QTY"}, +1, "BILL_DATE"});
    return s;
}

} // namespace

std::string summedTerms(const MovementSource& source) {
    std::string terms;
    for (const char* column : source.summedColumns)
        terms += (terms.empty() ? "" : " + ") + std::string(column);
    return terms;
}

// The first call builds both lists, whichever one it asks for.
const std::vector<MovementSource>& onHandSources(bool splitReturns) {
    static const std::vector<MovementSource> whole = onHand(false);
    static const std::vector<MovementSource> split = onHand(true);
    return splitReturns ? split : whole;
}

const std::vector<MovementSource>& lentSources() {
    static const std::vector<MovementSource> sources = {
        {"", "LEND_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, -1, "BILL_DATE"},
        {"", "LENDBK_SUB", "PROD_ID", "STOCK_ID", {"QTY"}, +1, "BILL_DATE"},
    };
    return sources;
}

// Names are compared by content, so SALBK_SUB, three times in the split list, and MOVE_SUB, twice,
// each come out once, at their first position.
std::vector<std::string> documentTables() {
    std::vector<std::string> tables;
    // Split returns read the same table as whole ones.
    for (const auto* sources : {&onHandSources(1), &lentSources()})
        for (const MovementSource& source : *sources)
            if (!source.openingBalance &&
                std::find(tables.begin(), tables.end(), source.table) == tables.end())
                tables.push_back(source.table);
    return tables;
}

} // namespace vornel::recount
