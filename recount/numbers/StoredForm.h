#pragma once

#include "db/SqlConnection.h"
#include "recount/numbers/Quantity.h"

#include <optional>
#include <string>
#include <string_view>

namespace vornel::recount {

// How a numeric column stores what it is given, so a value can be compared with what a
// write would leave behind.
struct ColumnForm {
    enum class Kind { Exact, Approximate, Unknown };
    Kind kind = Kind::Unknown;
    int decimals = 0;        // exact numbers: digits after the point
    bool singleFloat = false; // approximate: FLOAT rather than DOUBLE PRECISION
};

// The column's form from the server's catalogue (kColumnForm).
ColumnForm readColumnForm(db::SqlConnection& connection, const char* table, const char* column);
ColumnForm readColumnForm(const db::SqlConnection::QueryFn& query, const char* table,
                          const char* column);

// The text the column would read back after being given `text`, the way the server
// converts it (exact numbers round half away from zero at their scale); nullopt when that
// cannot be known here, and the write must then go to the server.
std::optional<std::string> storedForm(std::string_view text, const ColumnForm& form);

// The value an exact column with `decimals` digits after the point holds after being
// given `text`; nullopt when the text is no decimal or the value beyond 64-bit units.
std::optional<Quantity> storedQuantity(std::string_view text, int decimals);

} // namespace vornel::recount
