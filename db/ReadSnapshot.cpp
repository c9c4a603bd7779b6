/*
 * Runs queries in one read-only snapshot transaction, passing its own prepared statements to the
 * connection for each.
 */
#include "db/ReadSnapshot.h"

#include "db/DbError.h"
#include "db/StatementRunner.h"

namespace vornel::db {

Attachment& ReadSnapshot::openAttachment(SqlConnection& connection) {
    // Checked on both sides of open: a cancelled run should not connect, and a cancel may arrive
    // while connecting.
    connection.throwIfCancelled();
    connection.open();
    connection.throwIfCancelled();
    return *connection.attachment_;
}

ReadSnapshot::ReadSnapshot(SqlConnection& connection)
    : connection_(connection),
      transaction_(std::make_unique<Transaction>(
          openAttachment(connection),
          connection.transactionParameters(SqlConnection::Isolation::ReadOnlySnapshot))),
      queryFunction_([this](std::string_view sql, const Params& params) { return query(sql, params); }) {}

ReadSnapshot::~ReadSnapshot() { prepared_.clear(); }

ResultSet ReadSnapshot::query(std::string_view sql, const Params& params) {
    if (!transaction_) throw DbError("the read snapshot has ended");
    return connection_.queryIn(*transaction_, prepared_, sql, params);
}

void ReadSnapshot::end() {
    if (!transaction_) return;
    prepared_.clear();
    // Moving it out first makes the snapshot count as ended even if commit throws; the local then
    // rolls back and the commit is not counted.
    std::unique_ptr<Transaction> ending = std::move(transaction_);
    ending->commit();
    ++connection_.counters_.commits;
}

} // namespace vornel::db
