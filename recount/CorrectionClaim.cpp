#include "recount/CorrectionClaim.h"

#include "db/TextCodec.h"
#include "recount/RecountError.h"

namespace vornel::recount {
namespace {

// A session variable: other attachments see it in the monitoring tables, and it ends
// with the attachment, so a killed program leaves no claim behind.
constexpr const char* kClaim =
    "SELECT RDB$SET_CONTEXT('USER_SESSION', 'VORNEL_CORRECTION', "
    "CAST(CURRENT_TIMESTAMP AS VARCHAR(24)) || ' ' || CAST(CURRENT_CONNECTION AS VARCHAR(18))) "
    "FROM RDB$DATABASE";
constexpr const char* kRelease =
    "SELECT RDB$SET_CONTEXT('USER_SESSION', 'VORNEL_CORRECTION', NULL) FROM RDB$DATABASE";
// Claims made before ours (start time, then attachment id): the first claim wins when
// two start together.
constexpr const char* kEarlierClaims =
    "SELECT A.MON$REMOTE_HOST, A.MON$REMOTE_PROCESS, A.MON$REMOTE_PID, V.MON$VARIABLE_VALUE "
    "FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID "
    "WHERE V.MON$VARIABLE_NAME = 'VORNEL_CORRECTION' AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
    "AND (SUBSTRING(V.MON$VARIABLE_VALUE FROM 1 FOR 24) < SUBSTRING(RDB$GET_CONTEXT('USER_SESSION', 'VORNEL_CORRECTION') FROM 1 FOR 24) "
    "OR (SUBSTRING(V.MON$VARIABLE_VALUE FROM 1 FOR 24) = SUBSTRING(RDB$GET_CONTEXT('USER_SESSION', 'VORNEL_CORRECTION') FROM 1 FOR 24) "
    "AND V.MON$ATTACHMENT_ID < CURRENT_CONNECTION)) "
    "ORDER BY V.MON$VARIABLE_VALUE";

std::string text(const db::Value& value) { return value ? db::utf8FromBig5(*value) : "unknown"; }

} // namespace

CorrectionClaim::CorrectionClaim(db::SqlConnection& connection) : connection_(connection) {
    connection_.execute(kClaim);
    db::ResultSet others = connection_.execute(kEarlierClaims);
    if (others.rowCount() == 0) return;
    release();
    std::string started = text(others.at(0, 3));
    started = started.substr(0, started.rfind(' '));
    throw RecountError("Another correction is running on this database (host " +
                       text(others.at(0, 0)) + ", process " + text(others.at(0, 1)) + ", pid " +
                       text(others.at(0, 2)) + ", started " + started +
                       "); this one was not started");
}

CorrectionClaim::~CorrectionClaim() { release(); }

void CorrectionClaim::release() noexcept {
    try {
        connection_.execute(kRelease);
    } catch (...) {
        // The attachment is gone, and the claim with it.
    }
}

} // namespace vornel::recount
