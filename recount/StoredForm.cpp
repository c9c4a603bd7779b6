/*
 * Brings a number's text into the form in which a database column holds it. readColumnForm asks
 * the Firebird catalog how the column stores numbers, and storedForm then parses the text and
 * either rounds its decimal digits for an exact column or goes through a double for a floating
 * one. Exact values stay digit strings until the last step, so no binary rounding enters.
 */
#include "recount/StoredForm.h"

#include "db/ValueText.h"

#include <cctype>
#include <cstdlib>

namespace vornel::recount {
namespace {

// A plain decimal: sign, digits and how many of them stand after the point.
struct Decimal {
    bool negative = false;
    std::string digits;
    // Goes negative when an exponent outweighs the decimals: 1.5e3 is digits 15 with fraction -2.
    int fraction = 0;
};

// Takes the whole text or nothing: a space, a second point or a lone sign gives nullopt, while
// "5." and ".5" pass.
std::optional<Decimal> parseDecimal(std::string_view text) {
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            d.digits += c;
            if (point) ++d.fraction;
            any = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        std::string exponent(text.substr(i + 1));
        // The length limit bounds the zeros that exactForm may have to append.
        if (exponent.empty() || exponent.size() > 5) return std::nullopt;
        char* end = nullptr;
        long e = std::strtol(exponent.c_str(), &end, 10);
        if (*end != '\0') return std::nullopt;
        d.fraction -= static_cast<int>(e);
    }
    return d;
}

std::optional<std::string> exactForm(const Decimal& value, int decimals) {
    Decimal d = value;
    // Bring to exactly `decimals` digits after the point, rounding on the first dropped digit.
    if (d.fraction < decimals) {
        d.digits.append(static_cast<size_t>(decimals - d.fraction), '0');
    } else if (d.fraction > decimals) {
        size_t drop = static_cast<size_t>(d.fraction - decimals);
        if (drop >= d.digits.size() + 1) {
            // The first dropped digit is here an implied leading zero, so nothing rounds up: 1e-3
            // at one decimal has one digit and drops two.
            d.digits = "0";
        } else {
            // Halves round away from zero because the sign is kept apart: -2.5 at no decimals
            // drops the 5 and becomes -3.
            bool up = drop <= d.digits.size() && d.digits[d.digits.size() - drop] >= '5';
            d.digits.erase(d.digits.size() - std::min(drop, d.digits.size()));
            if (d.digits.empty()) d.digits = "0";
            if (up) {
                int k = static_cast<int>(d.digits.size()) - 1;
                while (k >= 0 && d.digits[static_cast<size_t>(k)] == '9') d.digits[static_cast<size_t>(k--)] = '0';
                // A carry past the first digit needs a new one: .996 at two decimals goes from 99
                // to 00, then to 100, which is 1.00.
                if (k < 0) d.digits.insert(0, 1, '1');
                else ++d.digits[static_cast<size_t>(k)];
            }
        }
    }
    // Leading zeros go first so that they don't count towards the 18 digits, a limit that also
    // keeps stoll from overflowing.
    size_t first = d.digits.find_first_not_of('0');
    d.digits = first == std::string::npos ? "0" : d.digits.substr(first);
    if (d.digits.size() > 18) return std::nullopt; // beyond what the column holds
    long long magnitude = std::stoll(d.digits);
    return db::formatScaled(d.negative ? -magnitude : magnitude, -decimals);
}

} // namespace

ColumnForm readColumnForm(db::SqlConnection& connection, const char* table, const char* column) {
    return readColumnForm(
        [&](std::string_view sql, const db::Params& params) { return connection.execute(sql, params); },
        table, column);
}

ColumnForm readColumnForm(const db::SqlConnection::QueryFn& query, const char* table,
                          const char* column) {
    auto rows = query(
        "SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS R "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?",
        {std::string(table), std::string(column)});
    ColumnForm form;
    // Anything but one row with both values, such as for an unknown column, leaves the form at its
    // defaults.
    if (rows.rowCount() != 1 || !rows.at(0, 0) || !rows.at(0, 1)) return form;
    int type = std::atoi(rows.at(0, 0)->c_str());
    int scale = std::atoi(rows.at(0, 1)->c_str());
    switch (type) {
    case 7: case 8: case 16: // SMALLINT, INTEGER, BIGINT (also NUMERIC/DECIMAL)
        form.kind = ColumnForm::Kind::Exact;
        // Firebird keeps the scale as a power of ten: -2 means two decimals.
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

std::optional<std::string> storedForm(std::string_view text, const ColumnForm& form) {
    // strtod alone would accept a numeric prefix or a word such as inf; parsing first refuses
    // them.
    auto decimal = parseDecimal(text);
    if (!decimal) return std::nullopt;
    switch (form.kind) {
    case ColumnForm::Kind::Exact:
        return exactForm(*decimal, form.decimals);
    case ColumnForm::Kind::Approximate: {
        double value = std::strtod(std::string(text).c_str(), nullptr);
        // A FLOAT column gives 0.1 back as 0.100000001490116 at 15 digits, so the value is
        // narrowed before formatting.
        if (form.singleFloat) value = static_cast<float>(value);
        return db::formatDouble15(value);
    }
    case ColumnForm::Kind::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace vornel::recount
