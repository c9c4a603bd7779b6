/*
 * Keeps one transaction open on the connection's attachment and runs statements in it until commit
 * or destruction.
 */
#include "db/HeldTransaction.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"

namespace vornel::db {
namespace {

const std::vector<char> kHeldParameters{isc_tpb_version3,      isc_tpb_write,
                                        isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait};

} // namespace

// Runs inside the constructor's initialiser list, so the attachment is open before the transaction
// starts on it.
Attachment& HeldTransaction::openAttachment(SqlConnection& connection) {
    connection.open();
    connection.throwIfCancelled();
    return *connection.attachment_;
}

HeldTransaction::HeldTransaction(SqlConnection& connection)
    : connection_(connection), transaction_(openAttachment(connection), kHeldParameters) {}

ResultSet HeldTransaction::query(std::string_view sql, const Params& params) {
    if (ended_) throw DbError("the held transaction has ended");
    connection_.throwIfCancelled();
    return runStatement(*connection_.attachment_, transaction_, sql, params, connection_.options_);
}

void HeldTransaction::commit() {
    if (ended_) return;
    // Marked ended only once the commit succeeds; after a failure the transaction can still be
    // committed again or rolled back by its destructor.
    transaction_.commit();
    ended_ = true;
}

} // namespace vornel::db
