#pragma once

#include "db/FirebirdHandles.h"
#include "db/ResultSet.h"
#include "db/StatementRunner.h"
#include "db/Value.h"

#include <string_view>

namespace vornel::db {

class SqlConnection;

// A read-write transaction on the connection's attachment that stays open for as long as
// the object lives, beside the connection's own short transactions: for a row lock that
// must last a whole run. Read committed with record versions, so it keeps no snapshot;
// no wait, so a row another transaction holds fails at once instead of waiting. Rolled
// back when destroyed unless committed, and by the server when the attachment ends.
// Destroy it before the connection closes: an attachment with an open transaction
// cannot be detached.
class HeldTransaction {
public:
    // Connects first when the connection is not open.
    explicit HeldTransaction(SqlConnection& connection);
    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;

    // Runs one statement in the transaction; a query returns its rows.
    ResultSet query(std::string_view sql, const Params& params = {});
    // Ends the transaction keeping its writes; nothing may run in it afterwards.
    void commit();

private:
    static Attachment& openAttachment(SqlConnection& connection);

    SqlConnection& connection_;
    Transaction transaction_;
    bool ended_ = false;
};

} // namespace vornel::db
