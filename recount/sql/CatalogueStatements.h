#pragma once

#include "recount/sql/SqlText.h"

#include <string>

// What the database holds beside the stock, from its catalogue: the recount views (names,
// sources and the stamps this program leaves on them), tables and their columns; and the
// product master's names, for reports.
namespace vornel::recount {

// The recount views of a warehouse: the prefix, then the warehouse id.
inline constexpr const char* kOnHandViewPrefix = "VIEW_";
inline constexpr const char* kLentViewPrefix = "VIEW_L";

// The views whose names start with a prefix, each with the stamp this program left on it.
// Read as text, not as blobs: each blob costs round trips of its own (open, read, close).
// A source too long for the text reads as null, and that view is made again, as any view
// whose stamp does not match.
inline constexpr const char* kStoredViews =
    "SELECT RDB$RELATION_NAME, CASE WHEN CHAR_LENGTH(RDB$VIEW_SOURCE) <= 16000 "
    "THEN CAST(RDB$VIEW_SOURCE AS VARCHAR(16000)) END, CAST(RDB$DESCRIPTION AS VARCHAR(200)) "
    "FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH ? AND RDB$VIEW_BLR IS NOT NULL";
// One view's source and stamp, as above, to stamp a view just made.
inline constexpr const char* kStoredView =
    "SELECT CAST(RDB$VIEW_SOURCE AS VARCHAR(16000)), CAST(RDB$DESCRIPTION AS VARCHAR(200)) FROM RDB$RELATIONS "
    "WHERE RDB$RELATION_NAME = ? AND RDB$VIEW_BLR IS NOT NULL";
// What begins the comment this program stamps its views with (KeptView).
inline constexpr const char* kViewStampPrefix = "vornel view ";
// The views this program stamped, by name; the stamp's prefix bound.
inline constexpr const char* kStampedViews =
    "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
    "AND CAST(RDB$DESCRIPTION AS VARCHAR(200)) STARTING WITH ? ORDER BY RDB$RELATION_NAME";
// Whether a view of the bound name is there.
inline constexpr const char* kViewLookup =
    "SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = ?";
// A view's name (UTF-8, as the catalogue holds it) goes in as a delimited identifier.
inline std::string dropView(const std::string& name) { return "DROP VIEW " + sqlIdentifier(name); }
inline std::string commentOnView(const std::string& name, const std::string& comment) {
    return "COMMENT ON VIEW " + sqlIdentifier(name) + " IS " + sqlLiteral(comment);
}

// Whether a table or view of the bound name is there.
inline constexpr const char* kRelationLookup = "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?";
// A table's columns, and its primary key in key order.
inline constexpr const char* kTableColumns =
    "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?";
inline constexpr const char* kPrimaryKeyColumns =
    "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S "
    "ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = ? "
    "AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY S.RDB$FIELD_POSITION";
// The type and scale of one column (the table's name, then the column's), for how it
// stores a value written (numbers/StoredForm).
inline constexpr const char* kColumnForm =
    "SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS R "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
    "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?";
// Every column of a table: name, scale, type and length in bytes. An undo refuses a
// journal value with more decimals or bytes than its column keeps: no run wrote it.
inline constexpr const char* kTableColumnForms =
    "SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_SCALE, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS R "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = ?";

// Whether the product master holds the bound id.
inline constexpr const char* kProductLookup = "SELECT PROD_ID FROM PRODUCT WHERE PROD_ID = ?";
// For reports only; asked for after kTableColumns shows the column is there.
inline constexpr const char* kProductNames = "SELECT PROD_ID, PROD_NAME FROM PRODUCT";
inline constexpr const char* kProductName = "SELECT PROD_ID, PROD_NAME FROM PRODUCT WHERE PROD_ID = ?";

} // namespace vornel::recount
