/*
 * Reads a test database back into ordered maps that two snapshots can be compared by. One function
 * takes whole tables, to show that nothing changed; the other takes single quantities under a text
 * key, to show which value changed.
 */
#include "tests/batch/DriftedStock.h"

#include <algorithm>

namespace vornel::test {

// SELECT here has no ORDER BY, so the rows are sorted; otherwise equal tables could compare
// unequal.
DatabaseContents contents(TestDatabase& database) {
    DatabaseContents result;
    for (const auto& relation : database.rows(
             "SELECT TRIM(RDB$RELATION_NAME), CASE WHEN RDB$VIEW_BLR IS NULL THEN 'T' ELSE 'V' END "
             "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
        if (relation[1] == "V") {
            // Indexing alone creates the entry with no rows, so an added or dropped view still
            // makes two snapshots differ.
            result["view " + relation[0]];
            continue;
        }
        auto rows = database.rows("SELECT * FROM \"" + relation[0] + "\"");
        std::sort(rows.begin(), rows.end());
        result["table " + relation[0]] = rows;
    }
    return result;
}

std::map<std::string, std::string> quantities(TestDatabase& database) {
    auto text = [](const std::string& v) { return v == "<null>" ? std::string() : v; };
    std::map<std::string, std::string> result;
    // Rows sharing product and warehouse share a key: the last one read stays.
    for (const auto& r : database.rows("SELECT PROD_ID, STOCK_ID, NOW_QTY, LEND_QTY FROM STORE_QTY")) {
        result[r[0] + ",STORE_QTY," + r[1] + ",NOW_QTY"] = text(r[2]);
        result[r[0] + ",STORE_QTY," + r[1] + ",LEND_QTY"] = text(r[3]);
    }
    for (const auto& r : database.rows(
             "SELECT PROD_ID, NOW_QTY, BEFORE_QTY, LEND_QTY, STD_COST FROM PRODUCT")) {
        result[r[0] + ",PRODUCT,,NOW_QTY"] = text(r[1]);
        result[r[0] + ",PRODUCT,,BEFORE_QTY"] = text(r[2]);
        result[r[0] + ",PRODUCT,,LEND_QTY"] = text(r[3]);
        result[r[0] + ",PRODUCT,,STD_COST"] = text(r[4]);
    }
    return result;
}

} // namespace vornel::test
