#pragma once

#include "batch/report/Json.h"
#include "db/Value.h"
#include "recount/check/DisplayNames.h"
#include "recount/check/DriftCheck.h"

#include <optional>
#include <ostream>
#include <string>

namespace vornel::batch {

// The differences as an aligned table, ids and names in UTF-8, null shown as "null"; the
// products' names beside their ids when the product table keeps names.
void writeDriftTable(std::ostream& out, const recount::DriftReport& report, const recount::DisplayNames& names);

// The differences as CSV with a header row, lines ending CRLF; null is an empty field.
// For Excel, the text starts with the UTF-8 byte-order mark, and an id or name a
// spreadsheet would take for a formula (=, +, -, @) starts with the ' that keeps it text.
enum class CsvFor { Any, Excel };
// What the two values of a row are: a check's stored and recomputed values, or a
// correction's value before and the value it wrote.
enum class CsvValues { StoredRecomputed, BeforeWritten };
// With `names`, each row ends with the product's name (empty when it has none or the
// product table keeps none): the last column, so that readers of the others never move.
void writeDriftCsv(std::ostream& out, const recount::DriftReport& report, CsvFor reader = CsvFor::Any,
                   CsvValues values = CsvValues::StoredRecomputed, const recount::DisplayNames* names = nullptr);

// The counts and the differences as JSON, each with the product's name when the product
// table keeps names; nothing in it changes between two checks of an unchanged database.
void writeDriftJson(std::ostream& out, const recount::DriftReport& report,
                    const std::optional<std::string>& product, const recount::DisplayNames& names = {});

// A product's name (Big5) as JSON members, an id's two: product_name and
// product_name_bytes, both null when it has none; none at all when the product table
// keeps no names (`name` none).
void writeProductNameJson(JsonWriter& json, const std::optional<db::Value>& name);

// A value as a check compares it: stored, recomputed and their difference, each null
// when it is.
void writeComparedJson(JsonWriter& json, const db::Value& stored, const db::Value& recomputed,
                       const db::Value& difference);

// "N rows compared, M differ (K values)."
std::string driftSummary(const recount::DriftReport& report);

} // namespace vornel::batch
