/*
 * Predicts what text a numeric column gives back after a write, working from the column's
 * catalogue type and scale. readColumnForm turns one catalogue row into a ColumnForm, and
 * storedForm uses its kind to choose between decimal rounding and a floating-point conversion.
 * What cannot be settled comes out as Unknown or nullopt, not as a guess.
 */
#include "recount/numbers/StoredForm.h"

#include "db/ValueText.h"
#include "recount/numbers/NumberText.h"
#include "recount/sql/CatalogueStatements.h"

#include <cstdlib>
#include <stdexcept>

namespace vornel::recount {

ColumnForm readColumnForm(db::SqlConnection& connection, const char* table, const char* column) {
    return readColumnForm(
        [&](std::string_view sql, const db::Params& params) { return connection.execute(sql, params); },
        table, column);
}

ColumnForm readColumnForm(const db::SqlConnection::QueryFn& query, const char* table,
                          const char* column) {
    auto rows = query(kColumnForm, {std::string(table), std::string(column)});
    ColumnForm form;
    // No row, several rows, or a null type or scale leave the form Unknown, for which storedForm
    // gives nullopt.
    if (rows.rowCount() != 1 || !rows.at(0, 0) || !rows.at(0, 1)) return form;
    int type = std::atoi(rows.at(0, 0)->c_str());
    int scale = std::atoi(rows.at(0, 1)->c_str());
    switch (type) {
    case 7: case 8: case 16: // SMALLINT, INTEGER, BIGINT (also NUMERIC/DECIMAL)
        form.kind = ColumnForm::Kind::Exact;
        // The catalogue counts the scale downwards: -2 becomes 2 decimals.
        form.decimals = -scale;
        break;
    case 10: // FLOAT
        form.kind = ColumnForm::Kind::Approximate;
        form.singleFloat = true;
        break;
    case 27: // DOUBLE PRECISION
        form.kind = ColumnForm::Kind::Approximate;
        break;
    default:
        break;
    }
    return form;
}

std::optional<Quantity> storedQuantity(std::string_view text, int decimals) {
    auto value = Quantity::parse(text);
    if (!value) return std::nullopt;
    try {
        return value->roundedTo(decimals);
    } catch (const std::overflow_error&) {
        return std::nullopt; // beyond what the column holds
    }
}

std::optional<std::string> storedForm(std::string_view text, const ColumnForm& form) {
    switch (form.kind) {
    case ColumnForm::Kind::Exact:
        if (auto value = storedQuantity(text, form.decimals)) return value->text();
        return std::nullopt;
    case ColumnForm::Kind::Approximate: {
        auto value = readNumber(text);
        if (!value) return std::nullopt;
        // Narrowing drops the digits a FLOAT cannot keep: 16777217 becomes 16777216.
        if (form.singleFloat) value = static_cast<float>(*value);
        return db::formatDouble15(*value);
    }
    case ColumnForm::Kind::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace vornel::recount
