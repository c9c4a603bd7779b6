#pragma once

#include "recount/check/DriftCheck.h"

#include <optional>
#include <ostream>
#include <string>

namespace vornel::batch {

// The differences as an aligned table, ids in UTF-8, null shown as "null".
void writeDriftTable(std::ostream& out, const recount::DriftReport& report);

// The differences as CSV with a header row, lines ending CRLF; null is an empty field.
// For Excel, the text starts with the UTF-8 byte-order mark, and an id a spreadsheet
// would take for a formula (=, +, -, @) starts with the ' that keeps it text.
enum class CsvFor { Any, Excel };
// What the two values of a row are: a check's stored and recomputed values, or a
// correction's value before and the value it wrote.
enum class CsvValues { StoredRecomputed, BeforeWritten };
void writeDriftCsv(std::ostream& out, const recount::DriftReport& report, CsvFor reader = CsvFor::Any,
                   CsvValues values = CsvValues::StoredRecomputed);

// The counts and the differences as JSON; nothing in it changes between two checks of an
// unchanged database.
void writeDriftJson(std::ostream& out, const recount::DriftReport& report,
                    const std::optional<std::string>& product);

// "N rows compared, M differ (K values)."
std::string driftSummary(const recount::DriftReport& report);

} // namespace vornel::batch
