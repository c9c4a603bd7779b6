#include "db/SqlConnection.h"

#include "db/ReadSnapshot.h"

#include "db/DbError.h"
#include "db/ServerVersion.h"
#include "db/TextCase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vornel::db {
namespace {

bool isTrue(const std::optional<std::string>& v) { return v && sameIgnoringCase(*v, "true"); }

void addString(std::vector<char>& dpb, char item, const std::string& key, const std::string& value,
               const std::filesystem::path& definitionFile) {
    if (value.size() > 255)
        throw DbError("connection parameter too long: " + key + " in " + definitionFile.string() +
                      " has " + std::to_string(value.size()) + " bytes, at most 255");
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

// Database parameter items of Firebird 4.0 and later, which older servers pass over (the
// client library's headers here are 3.0's).
constexpr char kDpbSetBind = 93; // isc_dpb_set_bind

// Firebird 4.0 and later sum exact numerics as INT128 and add DECFLOAT and times with a
// time zone; a 3.0 client cannot receive any of them (the server refuses the statement
// with "Data type unknown"). The server sends each as the type 3.0 had instead:
// NUMERIC(18), DOUBLE PRECISION, a time in the session's zone.
constexpr const char* kLegacyTypes = "INT128 TO LEGACY; DECFLOAT TO LEGACY; TIME ZONE TO LEGACY";

// Drivers this build knows and the client library each one loads; the client library is
// linked in, so the name only tells which driver a definition may ask for.
const char* driverLibrary(const std::string& driverName) {
    if (sameIgnoringCase(driverName, "interbase")) return "libfbclient.so.2";
    return nullptr;
}

// The connections of the process, so that a stop reaches each of them.
struct LiveConnections {
    std::mutex mutex;
    std::vector<SqlConnection*> connections;
    bool allCancelled = false;
};

LiveConnections& liveConnections() {
    // Never destroyed: a stop may come while the program ends.
    static auto* live = new LiveConnections;
    return *live;
}

} // namespace

SqlConnection::SqlConnection(std::filesystem::path definitionFile, std::string connectionName)
    : definitionFile_(std::move(definitionFile)), connectionName_(std::move(connectionName)) {
    LiveConnections& live = liveConnections();
    std::lock_guard lock(live.mutex);
    live.connections.push_back(this);
    if (live.allCancelled) cancelled_ = true;
}

SqlConnection::~SqlConnection() {
    {
        LiveConnections& live = liveConnections();
        std::lock_guard lock(live.mutex);
        std::erase(live.connections, this);
    }
    close();
}

bool SqlConnection::connected() const { return attachment_ && attachment_->attached(); }

void SqlConnection::keepPrepared(const std::string& sql) { kept_.try_emplace(sql); }

void SqlConnection::forgetPrepared(const std::string& sql) { kept_.erase(sql); }

void SqlConnection::close() noexcept {
    // Nothing is pending in it: each call committed its work.
    retained_.reset();
    // Prepared on the attachment that goes: prepared again on the next one.
    for (auto& [sql, statement] : kept_) statement.reset();
    std::unique_ptr<Attachment> closing;
    {
        std::lock_guard lock(attachmentMutex_);
        closing = std::move(attachment_);
    }
}

void SqlConnection::cancel() noexcept {
    cancelled_ = true;
    std::lock_guard lock(attachmentMutex_);
    if (!attachment_ || !attachment_->attached()) return;
    // With no statement running the server keeps the request for the next one; the flag
    // above stops that one before it is sent anyway. Nothing to report either way.
    Status st;
    fb_cancel_operation(st.get(), attachment_->handle(), fb_cancel_raise);
}

bool SqlConnection::cancelled() const { return cancelled_; }

void SqlConnection::cancelAll() noexcept {
    LiveConnections& live = liveConnections();
    std::lock_guard lock(live.mutex);
    live.allCancelled = true;
    for (SqlConnection* connection : live.connections) connection->cancel();
}

void SqlConnection::throwIfCancelled() const {
    if (cancelled_)
        throw DbError("operation was cancelled", {isc_cancelled}, -901);
}

void SqlConnection::open() {
    if (connected()) return;
    params_ = readConnectionDefinition(definitionFile_, connectionName_);

    auto driver = params_.get("DriverName");
    if (!driver || driver->empty())
        throw DbError("Missing DriverName property: " + definitionFile_.string() + " has no DriverName in [" +
                      connectionName_ + "]");
    if (!driverLibrary(*driver))
        throw DbError("DLL/Shared Library Name not Set: " + definitionFile_.string() + " names the driver \"" +
                      *driver + "\", not Interbase");
    auto database = params_.get("Database");
    if (!database || database->empty())
        throw DbError("Missing Database property: " + definitionFile_.string() + " has no Database in [" +
                      connectionName_ + "]");

    std::vector<char> dpb{isc_dpb_version1};
    if (auto user = params_.get("User_Name"); user && !user->empty())
        addString(dpb, isc_dpb_user_name, "User_Name", *user, definitionFile_);
    if (auto password = params_.get("Password"); password && !password->empty())
        addString(dpb, isc_dpb_password, "Password", *password, definitionFile_);
    if (auto role = params_.get("RoleName"); role && !role->empty())
        addString(dpb, isc_dpb_sql_role_name, "RoleName", *role, definitionFile_);
    if (auto charset = params_.get("ServerCharSet"); charset && !charset->empty())
        addString(dpb, isc_dpb_lc_ctype, "ServerCharSet", *charset, definitionFile_);
    options_.dialect = 3;
    if (auto dialect = params_.get("SQLDialect"); dialect && *dialect == "1") options_.dialect = 1;
    dpb.push_back(isc_dpb_sql_dialect);
    dpb.push_back(1);
    dpb.push_back(static_cast<char>(options_.dialect));
    options_.trimChar = isTrue(params_.get("Trim Char"));
    addString(dpb, kDpbSetBind, "set_bind", kLegacyTypes, definitionFile_);

    auto attachment = std::make_unique<Attachment>();
    try {
        attachment->attach(*database, dpb);
    } catch (const DbError& e) {
        // The server's text names neither; the password stays out.
        if (!e.hasCode(isc_login)) throw;
        throw DbError(std::string(e.what()) + " (database " + *database + ", user " +
                          params_.get("User_Name").value_or("") + ", connection definition " +
                          definitionFile_.string() + ")",
                      e.engineCodes(), e.sqlCode());
    }
    // Before any statement: a server too old for them is refused with its version.
    ServerVersion version = readServerVersion(*attachment);
    requireSupportedServer(version, *database);
    serverVersion_ = std::move(version);
    std::lock_guard lock(attachmentMutex_);
    attachment_ = std::move(attachment);
}

std::vector<char> SqlConnection::transactionParameters(Isolation isolation) const {
    const bool readOnly = isolation == Isolation::ReadOnlySnapshot;
    std::vector<char> tpb{isc_tpb_version3};
    tpb.push_back(readOnly ? isc_tpb_read : isc_tpb_write);
    const std::string isolationName = params_.get("Interbase TransIsolation").value_or("");
    if (sameIgnoringCase(isolationName, "repeatableread") || isolation != Isolation::Configured) {
        tpb.push_back(isc_tpb_concurrency);
    } else {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    }
    auto wait = params_.get("WaitOnLocks");
    tpb.push_back(!wait || isTrue(wait) ? isc_tpb_wait : isc_tpb_nowait);
    return tpb;
}

ConflictRetry conflictRetryFromEnvironment() {
    ConflictRetry retry;
    if (const char* text = std::getenv("VORNEL_CONFLICT_SECONDS"); text && *text) {
        char* end = nullptr;
        long seconds = std::strtol(text, &end, 10);
        if (*end == '\0' && seconds >= 1 && seconds <= 86400) retry.patience = std::chrono::seconds(seconds);
    }
    return retry;
}

void SqlConnection::retryingConflicts(bool patient, const std::function<void()>& attempt) {
    const auto started = std::chrono::steady_clock::now();
    auto pause = retry_.firstPause;
    for (int attempts = 1;; ++attempts) {
        throwIfCancelled();
        try {
            attempt();
            return;
        } catch (const DbError& e) {
            // The failed transaction was rolled back: running it again is safe. Anything
            // but a conflict is a real fault.
            if (!e.isConcurrencyConflict()) throw;
            const auto waited = std::chrono::steady_clock::now() - started;
            if (!patient && attempts >= retry_.attempts) throw;
            if (patient && waited + pause > retry_.patience) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%.1f",
                              std::chrono::duration<double>(waited).count());
                throw DbError(std::string(e.what()) + " (other transactions held the row for " +
                                  seconds + " s, " + std::to_string(attempts) + " attempts)",
                              e.engineCodes(), e.sqlCode(), e.statement());
            }
        }
        ++counters_.retries;
        // A conflict after a wait comes as the holder commits: the row is free right now,
        // before a till's next posting takes it. Later, between half and all of a growing
        // pause, so that writers that met each other part again.
        if (attempts == 1) continue;
        std::uniform_int_distribution<long> share(pause.count() / 2, pause.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(share(jitter_)));
        pause = std::min(pause * 2, retry_.longestPause);
    }
}

ResultSet SqlConnection::execute(std::string_view sql, const Params& params, size_t maxRows) {
    ResultSet result;
    retryingConflicts(false, [&] { result = executeOnce(sql, params, maxRows); });
    return result;
}

ResultSet SqlConnection::executeOnce(std::string_view sql, const Params& params, size_t maxRows) {
    open();
    // A cancel that came while connecting found no attachment to reach.
    throwIfCancelled();
    auto started = std::chrono::steady_clock::now();
    Transaction tr(*attachment_, transactionParameters(Isolation::Configured));
    RunOptions options = options_;
    options.maxRows = maxRows;
    ++counters_.statements;
    ResultSet result;
    if (auto kept = kept_.find(std::string(sql)); kept != kept_.end()) {
        if (!kept->second) kept->second = std::make_unique<PreparedStatement>(*attachment_, tr, kept->first, options_);
        result = kept->second->run(tr, params, options);
    } else {
        result = runStatement(*attachment_, tr, sql, params, options);
    }
    tr.commit();
    ++counters_.commits;
    if (observer_) observer_(sql, std::chrono::steady_clock::now() - started);
    return result;
}

void SqlConnection::readOnly(const std::function<void(const QueryFn&)>& work) {
    ReadSnapshot snapshot(*this);
    work(snapshot.queryFunction());
    snapshot.end();
}

void SqlConnection::transaction(const std::function<void(const QueryFn&)>& work) {
    inTransaction(Isolation::Configured, work);
}

void SqlConnection::retriedTransaction(const std::function<void(const QueryFn&)>& work) {
    retryingConflicts(false, [&] { inTransaction(Isolation::Configured, work); });
}

void SqlConnection::patientTransaction(const std::function<void(const QueryFn&)>& work) {
    retryingConflicts(true, [&] { inTransaction(Isolation::Configured, work); });
}

void SqlConnection::retriedSnapshotTransaction(const std::function<void(const QueryFn&)>& work) {
    retryingConflicts(false, [&] { inTransaction(Isolation::Snapshot, work); });
}

void SqlConnection::inTransaction(Isolation isolation, const std::function<void(const QueryFn&)>& work) {
    throwIfCancelled();
    open();
    throwIfCancelled();
    Transaction tr(*attachment_, transactionParameters(isolation));
    runIn(tr, work);
    tr.commit();
    ++counters_.commits;
}

void SqlConnection::retainedTransaction(bool patient, const std::function<void(const QueryFn&)>& work) {
    retryingConflicts(patient, [&] {
        throwIfCancelled();
        open();
        throwIfCancelled();
        if (!retained_) retained_ = std::make_unique<Transaction>(*attachment_, transactionParameters(Isolation::Configured));
        try {
            runIn(*retained_, work);
            retained_->commitRetaining();
        } catch (...) {
            // Rolled back: only this call's work was pending. The next call starts afresh.
            retained_.reset();
            throw;
        }
        ++counters_.commits;
    });
}

void SqlConnection::endRetained() {
    if (!retained_) return;
    std::unique_ptr<Transaction> ending = std::move(retained_);
    ending->commit();
}

ResultSet SqlConnection::queryIn(Transaction& tr, PreparedInTransaction& prepared, std::string_view sql,
                                 const Params& params) {
    throwIfCancelled();
    auto started = std::chrono::steady_clock::now();
    ++counters_.statements;
    const std::string text(sql);
    std::unique_ptr<PreparedStatement>* statement = nullptr;
    if (auto kept = kept_.find(text); kept != kept_.end()) statement = &kept->second;
    else statement = &prepared[text];
    if (!*statement) *statement = std::make_unique<PreparedStatement>(*attachment_, tr, text, options_);
    ResultSet result = (*statement)->run(tr, params, options_);
    if (observer_) observer_(sql, std::chrono::steady_clock::now() - started);
    return result;
}

void SqlConnection::runIn(Transaction& tr, const std::function<void(const QueryFn&)>& work) {
    // A statement sent again in the same transaction (a group of keyed writes) is prepared
    // once. Freed with the transaction, so nothing stays in use after it.
    PreparedInTransaction prepared;
    work([&](std::string_view sql, const Params& params) { return queryIn(tr, prepared, sql, params); });
}

} // namespace vornel::db
