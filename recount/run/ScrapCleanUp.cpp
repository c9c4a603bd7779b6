#include "recount/run/ScrapCleanUp.h"

#include "recount/sql/BalanceTables.h"
#include "recount/journal/Journal.h"
#include "recount/sql/BalanceStatements.h"

namespace vornel::recount {

void deleteProductlessScrap(db::Database& db, JournalWriter* journal) {
    if (!journal) {
        db.connection().execute(kDeleteProductlessScrap);
        return;
    }
    std::uint64_t group = 0;
    // One snapshot: the deletion removes exactly the rows read (a line posted meanwhile is
    // not seen by either; one changed meanwhile is a conflict, and all runs again).
    db.connection().retriedSnapshotTransaction([&](const db::SqlConnection::QueryFn& query) {
        db::ResultSet rows = query(kProductlessScrapRows, {});
        query(kDeleteProductlessScrap, {});
        const int stock = rows.columnIndex(column::kWarehouse);
        const std::string time = journalTimeNow();
        std::vector<JournalEntry> deleted;
        for (size_t r = 0; r < rows.rowCount(); ++r) {
            db::Params values;
            for (size_t c = 0; c < rows.columns().size(); ++c) values.push_back(rows.at(r, c));
            JournalEntry entry{kScrapLines.name, "", stock >= 0 ? rows.at(r, stock).value_or("") : "",
                               journal_format::kWholeRow,
                               journal_format::wholeRowText(rows.columns(), values), std::nullopt, time};
            deleted.push_back(std::move(entry));
        }
        group = journal->writeAhead(deleted);
    });
    journal->committed(group);
}

} // namespace vornel::recount
