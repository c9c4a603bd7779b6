#pragma once

// The table a run's claim on the database lives in (CorrectionClaim): row 1 is the lock,
// row 2 names the holder. The holder's texts are the client's own bytes, stored as they come.
namespace vornel::recount {

inline constexpr const char* kClaimTable = "VORNEL_CLAIM";
inline constexpr const char* kClaimLockRow = "1";
inline constexpr const char* kClaimHolderRow = "2";

inline constexpr const char* kCreateClaimTable =
    "CREATE TABLE VORNEL_CLAIM (ID SMALLINT NOT NULL PRIMARY KEY, "
    "ACTIVITY VARCHAR(60) CHARACTER SET NONE, HOLDER_HOST VARCHAR(255) CHARACTER SET NONE, "
    "HOLDER_PROCESS VARCHAR(255) CHARACTER SET NONE, HOLDER_PID VARCHAR(20) CHARACTER SET NONE, "
    "HOLDER_USER VARCHAR(63) CHARACTER SET NONE, STARTED TIMESTAMP)";
inline constexpr const char* kDropClaimTable = "DROP TABLE VORNEL_CLAIM";
inline constexpr const char* kClaimRowLookup = "SELECT ID FROM VORNEL_CLAIM WHERE ID = ?";
inline constexpr const char* kAddClaimRow = "INSERT INTO VORNEL_CLAIM (ID) VALUES (?)";
inline constexpr const char* kLockClaim = "SELECT ID FROM VORNEL_CLAIM WHERE ID = 1 WITH LOCK";
// Binds the activity, then the holder's host, program and pid. Returns the row it named:
// null when the holder's row is missing.
inline constexpr const char* kWriteClaimHolder =
    "UPDATE VORNEL_CLAIM SET ACTIVITY = ?, HOLDER_HOST = ?, HOLDER_PROCESS = ?, HOLDER_PID = ?, "
    "HOLDER_USER = CURRENT_USER, STARTED = CURRENT_TIMESTAMP WHERE ID = 2 RETURNING ID";
inline constexpr const char* kClearClaimHolder =
    "UPDATE VORNEL_CLAIM SET ACTIVITY = NULL, HOLDER_HOST = NULL, HOLDER_PROCESS = NULL, "
    "HOLDER_PID = NULL, HOLDER_USER = NULL, STARTED = NULL WHERE ID = 2";
inline constexpr const char* kReadClaimHolder =
    "SELECT ACTIVITY, HOLDER_HOST, HOLDER_PROCESS, HOLDER_PID, CAST(STARTED AS VARCHAR(24)) "
    "FROM VORNEL_CLAIM WHERE ID = 2 AND STARTED IS NOT NULL";

} // namespace vornel::recount
