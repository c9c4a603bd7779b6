#pragma once

#include "db/ConnectionDefinition.h"
#include "db/FirebirdHandles.h"
#include "db/ResultSet.h"
#include "db/StatementRunner.h"
#include "db/Value.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vornel::db {

// What the connection has sent, for the benchmark and for tests.
struct ConnectionCounters {
    std::uint64_t statements = 0;
    std::uint64_t commits = 0;
};

// The one connection of the program. It opens on first use from the connection
// definition and stays open until destroyed. Every statement runs in a transaction of
// its own that is committed when the statement completes.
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

    // Runs one statement in its own committed transaction; a query returns up to maxRows.
    ResultSet execute(std::string_view sql, const Params& params = {},
                      size_t maxRows = kAllRows);

    // Runs `work` inside one read-only transaction; `query` runs statements in it.
    using QueryFn = std::function<ResultSet(std::string_view, const Params&)>;
    void readOnly(const std::function<void(const QueryFn& query)>& work);

    const ConnectionCounters& counters() const { return counters_; }

    // Called after each statement with its text and how long it took, for the benchmark.
    using StatementObserver = std::function<void(std::string_view sql, std::chrono::nanoseconds)>;
    void setObserver(StatementObserver observer) { observer_ = std::move(observer); }

private:
    std::vector<char> transactionParameters(bool readOnly) const;

    std::filesystem::path definitionFile_;
    std::string connectionName_;
    ConnectionParams params_;
    std::unique_ptr<Attachment> attachment_;
    RunOptions options_;
    ConnectionCounters counters_;
    StatementObserver observer_;
};

} // namespace vornel::db
