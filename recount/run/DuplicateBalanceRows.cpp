/*
 * Finds the product and warehouse pairs that have several balance rows and words the refusal shown
 * for them. Ids stay Big5 bytes from the query through the struct and become UTF-8 only when the
 * text is built.
 */
#include "recount/run/DuplicateBalanceRows.h"

#include "db/TextCodec.h"
#include "recount/sql/BalanceStatements.h"

namespace vornel::recount {

std::vector<DuplicateBalanceRows> findDuplicateBalanceRows(db::SqlConnection& connection, std::size_t most) {
    std::vector<DuplicateBalanceRows> pairs;
    const db::ResultSet rows = connection.execute(kDuplicateBalanceRows, {}, most);
    // A null id becomes empty text and a null count 0; a count that does not start with a number
    // makes std::stoull throw, ending the read.
    for (size_t r = 0; r < rows.rowCount(); ++r)
        pairs.push_back({rows.at(r, 0).value_or(""), rows.at(r, 1).value_or(""),
                         static_cast<std::size_t>(std::stoull(rows.at(r, 2).value_or("0")))});
    return pairs;
}

std::string duplicateBalanceRowsText(const std::vector<DuplicateBalanceRows>& pairs) {
    std::string text = "a product has more than one balance row in a warehouse (";
    // Two pairs read as 'P1' in 'W1': 2 rows, 'P2' in 'W1': 3 rows.
    for (size_t i = 0; i < pairs.size(); ++i)
        text += (i ? ", " : "") + std::string("'") + db::utf8FromBig5(pairs[i].product) + "' in '" +
                db::utf8FromBig5(pairs[i].warehouse) + "': " + std::to_string(pairs[i].rows) + " rows";
    return text + "); nothing was changed. Keep one row per product and warehouse (its quantities the "
                  "sum of the rows'), then correct again; vornel-batch --check lists them all";
}

} // namespace vornel::recount
