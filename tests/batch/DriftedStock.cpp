#include "tests/batch/DriftedStock.h"

#include <algorithm>

namespace vornel::test {

void fillDriftedStock(TestDatabase& database) {
    database.execScript(R"(
        INSERT INTO STOCK_ITEM VALUES ('W1', '總倉');
        INSERT INTO STOCK_ITEM VALUES ('W2', '門市');
        INSERT INTO STOCK_ITEM VALUES ('W3/OLD', '舊倉');

        INSERT INTO PRODUCT VALUES ('P1', 'Pen', 'Y', 'N', 1, 99, 0, 5);
        INSERT INTO PRODUCT VALUES ('P2', 'Ink', 'Y', 'N', 2, 0.3, 0.1, 7);
        INSERT INTO PRODUCT VALUES ('P3', 'Kit', 'N', 'Y', 0, 7, 0, 3);
        INSERT INTO PRODUCT VALUES ('品A', '茶', 'Y', 'N', NULL, NULL, NULL, NULL);

        INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 10, 0);
        INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 0, 0);
        INSERT INTO STORE_QTY VALUES ('P1', 'W3/OLD', 5, 8, 1);
        INSERT INTO STORE_QTY VALUES ('P1', 'W9', 1, 100, 0);
        INSERT INTO STORE_QTY VALUES ('P2', 'W1', 0.1, 0.1, 0);
        INSERT INTO STORE_QTY VALUES ('P2', 'W2', 0, NULL, 7);
        INSERT INTO STORE_QTY VALUES ('P3', 'W1', 0, 2, 1);
        INSERT INTO STORE_QTY VALUES ('P3', 'W3/OLD', 0, 4, 0);
        INSERT INTO STORE_QTY VALUES ('品A', 'W1', 1.5, 1.5, 0);
        INSERT INTO STORE_QTY VALUES ('品A', 'W2', 0, 0, -1);

        INSERT INTO SAL_SUB VALUES ('P1', 'W1', 4, 1, '2024/01/02');
        INSERT INTO SAL_SUB VALUES ('P1', 'W1', 9, 1, NULL);
        INSERT INTO MOVE_SUB VALUES ('P1', 'W1', 'W2', 2, '2024/01/03');
        INSERT INTO SALBK_SUB VALUES ('P1', 'W1', 5, 1, 'W2', NULL, 3, NULL, '2024/01/04');
        INSERT INTO INSTORAGE_SUB VALUES ('P2', 'W1', 0.2, 0, '2024/02/01');
        INSERT INTO CHGQTY_SUB VALUES ('P3', 'W1', 6, '2024/01/05');
        INSERT INTO POS_SUB VALUES ('品A', 'W1', 0.5, '2024/03/01');
        INSERT INTO VOID_SUB VALUES (NULL, 'W1', 1, '2024/01/02');

        INSERT INTO LEND_SUB VALUES ('P1', 'W1', 3, '2024/01/02');
        INSERT INTO LENDBK_SUB VALUES ('P1', 'W1', 1, '2024/01/08');
        INSERT INTO LEND_SUB VALUES ('P3', 'W1', 1, '2024/01/02');
        INSERT INTO LEND_SUB VALUES ('品A', 'W2', 2, '2024/01/02');
        INSERT INTO LENDBK_SUB VALUES ('品A', 'W2', 1, '2024/01/09');

        INSERT INTO PD_BOM VALUES ('P3', 'C1', 1.25);
        INSERT INTO PD_BOM VALUES ('P3', 'C2', 0.5);
    )");
}

DatabaseContents contents(TestDatabase& database) {
    DatabaseContents result;
    for (const auto& relation : database.rows(
             "SELECT TRIM(RDB$RELATION_NAME), CASE WHEN RDB$VIEW_BLR IS NULL THEN 'T' ELSE 'V' END "
             "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
        if (relation[1] == "V") {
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
