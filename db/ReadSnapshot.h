#pragma once

#include "db/FirebirdHandles.h"
#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "db/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vornel::db {

class PreparedStatement;

// One read-only transaction for as long as the object lives: every query sees the
// database as it was when it began, so figures read one after the other agree. The same
// as SqlConnection::readOnly, as a scope instead of a callback. end() commits it; destroyed
// before, it is rolled back.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqlConnection& connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    ResultSet query(std::string_view sql, const Params& params = {});
    // query() for readers that take a query function.
    const SqlConnection::QueryFn& queryFunction() const { return queryFunction_; }
    void end();

private:
    static Attachment& openAttachment(SqlConnection& connection);

    SqlConnection& connection_;
    std::unique_ptr<Transaction> transaction_;
    // Freed before the transaction ends: nothing stays in use after it.
    SqlConnection::PreparedInTransaction prepared_;
    SqlConnection::QueryFn queryFunction_;
};

} // namespace vornel::db
