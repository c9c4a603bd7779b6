#pragma once

// Owning wrappers for the Firebird client library's handles. Each releases its handle
// when it goes out of scope, so no path through an error leaks one.

#include <ibase.h>

#include "db/DbError.h"

#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

namespace vornel::db {

// A status vector; check() turns a failed call into a DbError with the server's text
// and codes.
class Status {
public:
    ISC_STATUS* get() { return vector_; }
    bool failed() const { return vector_[0] == 1 && vector_[1] != 0; }
    void check() const;
    std::string message() const;
    std::vector<std::int64_t> engineCodes() const;
    DbError error() const;

private:
    ISC_STATUS_ARRAY vector_{};
};

class Attachment {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Attaches with a database parameter buffer; throws DbError on failure.
    void attach(const std::string& database, const std::vector<char>& dpb);
    void detach() noexcept;
    bool attached() const { return handle_ != 0; }
    isc_db_handle* handle() { return &handle_; }

private:
    isc_db_handle handle_ = 0;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    Transaction(Attachment& db, const std::vector<char>& tpb);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // Commits the work so far and goes on as a new transaction on the same handle, in
    // one round trip instead of a commit and a start.
    void commitRetaining();
    isc_tr_handle* handle() { return &handle_; }

private:
    isc_tr_handle handle_ = 0;
};

class StatementHandle {
public:
    explicit StatementHandle(Attachment& db);
    ~StatementHandle();
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    isc_stmt_handle* handle() { return &handle_; }

private:
    isc_stmt_handle handle_ = 0;
};

// An XSQLDA with room for n variables and its data buffers.
class Sqlda {
public:
    explicit Sqlda(short n = 1);
    XSQLDA* get() { return reinterpret_cast<XSQLDA*>(storage_.data()); }
    // Grows to hold `n` variables, keeping nothing.
    void resize(short n);

private:
    std::vector<std::max_align_t> storage_;
};

} // namespace vornel::db
