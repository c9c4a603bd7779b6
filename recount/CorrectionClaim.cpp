#include "recount/CorrectionClaim.h"

#include "db/ClientProcess.h"
#include "db/DbError.h"
#include "recount/FailurePlace.h"
#include "recount/RecountError.h"
#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/ClaimStatements.h"

#include <chrono>
#include <thread>

namespace vornel::recount {
namespace {

// A holder names itself just after it took the lock: a claim refused in between waits
// this long for the name before it gives the holder as unknown.
constexpr int kNameAttempts = 20;
constexpr std::chrono::milliseconds kNamePause{25};

bool tableExists(db::SqlConnection& connection) {
    return connection.execute(kRelationLookup, {kClaimTable}).rowCount() > 0;
}

bool rowExists(db::SqlConnection& connection, const char* id) {
    return connection.execute(kClaimRowLookup, {id}).rowCount() > 0;
}

// Another program may create the table or its rows at the same moment: whichever loses
// finds them there and goes on.
void prepareTable(db::SqlConnection& connection) {
    if (!tableExists(connection)) {
        try {
            connection.execute(kCreateClaimTable);
        } catch (const db::DbError&) {
            if (!tableExists(connection)) throw;
        }
    }
    for (const char* id : {kClaimLockRow, kClaimHolderRow}) {
        if (rowExists(connection, id)) continue;
        try {
            connection.execute(kAddClaimRow, {id});
        } catch (const db::DbError&) {
            if (!rowExists(connection, id)) throw;
        }
    }
}

enum class LockOutcome { Taken, HeldByAnother, NotSetUp };

// The table and its rows are looked for only when the lock cannot be taken: a database
// that has them (every run after the first) pays one statement for the claim.
LockOutcome takeLock(db::HeldTransaction& lock, db::SqlConnection& connection) {
    try {
        return lock.query(kLockClaim).rowCount() > 0 ? LockOutcome::Taken : LockOutcome::NotSetUp;
    } catch (const db::DbError& e) {
        if (e.isConcurrencyConflict()) return LockOutcome::HeldByAnother;
        if (!tableExists(connection)) return LockOutcome::NotSetUp;
        throw;
    }
}

std::string orUnknown(const db::Value& value) { return value && !value->empty() ? *value : "unknown"; }

// The server's timestamp to the second: its fraction of ten-thousandths says nothing here.
std::string toTheSecond(std::string timestamp) {
    if (auto dot = timestamp.find('.'); dot != std::string::npos) timestamp.erase(dot);
    return timestamp;
}

std::string refusal(const db::ResultSet& holder) {
    bool named = holder.rowCount() > 0;
    auto field = [&](size_t column) { return named ? orUnknown(holder.at(0, column)) : "unknown"; };
    std::string activity = named && holder.at(0, 0) ? *holder.at(0, 0) : "correction";
    return "Another " + activity + " is running on this database (host " + field(1) +
           ", process " + field(2) + ", pid " + field(3) + ", started " + toTheSecond(field(4)) +
           "); this one was not started";
}

} // namespace

CorrectionClaim::CorrectionClaim(db::SqlConnection& connection, std::string activity) {
    db::ResultSet holder;
    withPlace(std::string("claiming the database (table ") + kClaimTable + ")", [&] {
        bool setUp = false;
        for (int attempt = 1;; ++attempt) {
            auto lock = std::make_unique<db::HeldTransaction>(connection);
            const LockOutcome outcome = takeLock(*lock, connection);
            if (outcome == LockOutcome::Taken) {
                lock_ = std::move(lock);
                break;
            }
            if (outcome == LockOutcome::NotSetUp) {
                if (setUp) throw RecountError(std::string("the lock row of ") + kClaimTable + " is missing");
                lock.reset();
                prepareTable(connection);
                setUp = true;
                --attempt;
                continue;
            }
            holder = connection.execute(kReadClaimHolder);
            if (holder.rowCount() > 0 || attempt == kNameAttempts) return;
            std::this_thread::sleep_for(kNamePause);
        }
        const db::ClientProcess self = db::thisProcess();
        const db::Params holderParams{activity, self.host.substr(0, 255), self.program.substr(0, 255), self.pid};
        const db::ResultSet named = connection.execute(kWriteClaimHolder, holderParams);
        if (named.rowCount() == 0 || !named.at(0, 0)) {
            prepareTable(connection);
            connection.execute(kWriteClaimHolder, holderParams);
        }
    });
    if (!lock_) throw RecountError(refusal(holder));
}

CorrectionClaim::~CorrectionClaim() {
    // The holder's name goes with the lock, in one commit, so that nobody is refused in
    // the name of a run that has ended.
    try {
        lock_->query(kClearClaimHolder);
        lock_->commit();
    } catch (...) {
        // Rolled back below, or gone with the attachment: the lock is free either way.
    }
    lock_.reset();
}

} // namespace vornel::recount
