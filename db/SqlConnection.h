#pragma once

#include "db/ConnectionDefinition.h"
#include "db/FirebirdHandles.h"
#include "db/ResultSet.h"
#include "db/ServerVersion.h"
#include "db/StatementRunner.h"
#include "db/Value.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>

namespace vornel::db {

// What the connection has sent, for the benchmark and for tests.
struct ConnectionCounters {
    std::uint64_t statements = 0;
    std::uint64_t commits = 0;
    std::uint64_t retries = 0; // statements run again after a concurrency conflict
};

// How often a statement that met another transaction's row is run again, each time in a
// new transaction after a growing pause with some jitter (so that two waiting writers do
// not keep meeting), before its failure is passed on: `attempts` times, or for a
// patient transaction until `patience` has passed.
struct ConflictRetry {
    int attempts = 12;
    std::chrono::milliseconds firstPause{5};
    std::chrono::milliseconds longestPause{250};
    std::chrono::milliseconds patience{std::chrono::seconds(120)};
};

// The defaults, with the patience in whole seconds from VORNEL_CONFLICT_SECONDS when it
// is set to a number from 1 to 86400.
ConflictRetry conflictRetryFromEnvironment();

// The one connection of the program. It opens on first use from the connection
// definition and stays open until destroyed. Every statement runs in a transaction of
// its own that is committed when the statement completes. Only cancel() and
// cancelAll() may be called from another thread.
class SqlConnection {
public:
    explicit SqlConnection(std::filesystem::path definitionFile = defaultDefinitionFile(),
                           std::string connectionName = kConnectionName);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const std::filesystem::path& definitionFile() const { return definitionFile_; }
    bool connected() const;
    // Connects when not connected; a failed connect leaves it closed.
    void open();
    void close() noexcept;
    // The parameter list taken from the definition at the last connect.
    const ConnectionParams& params() const { return params_; }
    // The server reached at the last connect; nothing known before the first.
    const ServerVersion& serverVersion() const { return serverVersion_; }

    // Runs one statement in its own committed transaction; a query returns up to maxRows.
    // A statement that fails on a concurrency conflict (another transaction's row) is
    // rolled back and run again as `retry` says.
    ResultSet execute(std::string_view sql, const Params& params = {},
                      size_t maxRows = kAllRows);

    // Runs `work` inside one read-only transaction; `query` runs statements in it. Every
    // query sees the database as it was when the transaction started.
    using QueryFn = std::function<ResultSet(std::string_view, const Params&)>;
    void readOnly(const std::function<void(const QueryFn& query)>& work);

    // Runs `work` inside one read-write transaction, committed when `work` returns and
    // rolled back when it throws. No retry: the caller decides.
    void transaction(const std::function<void(const QueryFn& query)>& work);

    // Like transaction(), but a concurrency conflict rolls it back and runs `work` again
    // from the start, as `retry` says; `work` must keep its transaction short and be
    // safe to run again.
    void retriedTransaction(const std::function<void(const QueryFn& query)>& work);

    // Like retriedTransaction(), but runs `work` again on conflicts until the retry's
    // patience has passed; then fails with the conflict, saying how long and how often it
    // tried. For work that holds a row or a few, so that a till waits for no more.
    void patientTransaction(const std::function<void(const QueryFn& query)>& work);

    // Like retriedTransaction(), in one snapshot: every query sees the database as it was
    // when the transaction started, and a write meets a row changed since as a conflict.
    void retriedSnapshotTransaction(const std::function<void(const QueryFn& query)>& work);

    // Like retriedTransaction() (patientTransaction() when `patient`), but committed by a
    // commit that keeps the transaction open for the next call (isc_commit_retaining):
    // one round trip a call saved, for a run of short write transactions one after the
    // other. Each call's work is committed when it returns, as a transaction of its own
    // would be; a failed call rolls back only its own work. endRetained() ends it.
    void retainedTransaction(bool patient, const std::function<void(const QueryFn& query)>& work);
    void endRetained();

    void setConflictRetry(ConflictRetry retry) { retry_ = retry; }

    // Keeps `sql` prepared from its first run in a transaction on, across transactions,
    // until forgotten or the connection closes: a statement a run sends again and again
    // costs its preparation once. Keep only statements on tables: a prepared statement
    // keeps what it names in use.
    void keepPrepared(const std::string& sql);
    void forgetPrepared(const std::string& sql);

    // Stops the statement running on this connection, from any thread: the server ends
    // it, its transaction is rolled back and it fails with "operation was cancelled".
    // Every later statement fails the same way at once; what was committed stays.
    void cancel() noexcept;
    bool cancelled() const;
    // cancel() for every connection of the process, and for any opened later: a program
    // that is told to stop starts no new work.
    static void cancelAll() noexcept;

    const ConnectionCounters& counters() const { return counters_; }

    // Called after each statement with its text and how long it took (a statement of its
    // own once committed; a query of a transaction while that is still open): for the
    // benchmark, and for tests that act between two statements.
    using StatementObserver = std::function<void(std::string_view sql, std::chrono::nanoseconds)>;
    void setObserver(StatementObserver observer) { observer_ = std::move(observer); }

    // The statements a transaction prepared for itself.
    using PreparedInTransaction = std::unordered_map<std::string, std::unique_ptr<PreparedStatement>>;

private:
    enum class Isolation { Configured, Snapshot, ReadOnlySnapshot };
    std::vector<char> transactionParameters(Isolation isolation) const;
    void throwIfCancelled() const;
    ResultSet executeOnce(std::string_view sql, const Params& params, size_t maxRows);
    void inTransaction(Isolation isolation, const std::function<void(const QueryFn&)>& work);
    // Runs `work` with a query function on `tr`; commits nothing.
    void runIn(Transaction& tr, const std::function<void(const QueryFn&)>& work);
    // One query of `tr`, prepared once in it (or kept prepared across transactions).
    ResultSet queryIn(Transaction& tr, PreparedInTransaction& prepared, std::string_view sql, const Params& params);
    // Runs `attempt` until it does not fail on a concurrency conflict, within the retry's
    // attempts, or its patience when `patient`.
    void retryingConflicts(bool patient, const std::function<void()>& attempt);

    std::filesystem::path definitionFile_;
    std::string connectionName_;
    ConnectionParams params_;
    ServerVersion serverVersion_;
    // Guards attachment_ against being replaced while another thread cancels on it.
    mutable std::mutex attachmentMutex_;
    std::unique_ptr<Attachment> attachment_;
    std::atomic<bool> cancelled_{false};
    RunOptions options_;
    ConnectionCounters counters_;
    ConflictRetry retry_ = conflictRetryFromEnvironment();
    std::minstd_rand jitter_{std::random_device{}()};
    StatementObserver observer_;
    // Statements kept prepared, null until first prepared on the current attachment.
    std::unordered_map<std::string, std::unique_ptr<PreparedStatement>> kept_;
    // The transaction retainedTransaction() keeps open between its calls.
    std::unique_ptr<Transaction> retained_;

    // A transaction held open on this attachment (db/HeldTransaction.h).
    friend class HeldTransaction;
    // A read-only snapshot as a scope (db/ReadSnapshot.h).
    friend class ReadSnapshot;
};

} // namespace vornel::db
