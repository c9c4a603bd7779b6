#include "recount/journal/JournalFormat.h"

#include "db/TextCodec.h"
#include "recount/sql/BalanceTables.h"
#include "recount/journal/Csv.h"
#include "recount/journal/Journal.h"
#include "recount/numbers/Quantity.h"

#include <cctype>
#include <ctime>

namespace vornel::recount::journal_format {
namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unhex(const std::string& text, const char* what) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) break;
        out += static_cast<char>(high * 16 + low);
    }
    if (out.size() * 2 != text.size())
        throw JournalError(std::string(what) + " \"" + text + "\" is not bytes in hex");
    return out;
}

// A number as the server gives a run its values: digits, a point and decimals, a minus
// before; no plus sign, exponent or blank, which no run writes.
bool asARunWritesIt(const std::string& text) {
    size_t i = text[0] == '-' ? 1 : 0;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return false;
    if (i == text.size()) return true;
    if (text[i] != '.' || i + 1 == text.size()) return false;
    for (++i; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

db::Value number(const std::string& text, const char* what) {
    if (text.empty()) return std::nullopt;
    if (!asARunWritesIt(text) || !Quantity::parse(text))
        throw JournalError(std::string(what) + " value \"" + text + "\" is not a number as a run writes it");
    return text;
}

// No column of a store holds ids this long; the journal would only carry them to the
// server and into messages.
constexpr size_t kLongestId = 1024;

} // namespace

std::pair<std::string, std::string> idColumns(const std::string& big5) {
    std::string text = db::utf8FromBig5(big5);
    bool survives = false;
    try {
        survives = db::big5FromUtf8(text) == big5;
    } catch (const db::EncodingError&) {
    }
    return {text, survives ? std::string() : hex(big5)};
}

std::string idFrom(const std::string& text, const std::string& bytes, const char* what) {
    if (!bytes.empty()) return unhex(bytes, what);
    try {
        return db::big5FromUtf8(text);
    } catch (const db::EncodingError&) {
        throw JournalError(std::string(what) + " \"" + text + "\" has no Big5 form");
    }
}

std::string timeText(std::chrono::system_clock::time_point when, const char* format, bool millis) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &local);
    std::string text = buf;
    if (millis) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(ms));
        text += frac;
        std::strftime(buf, sizeof buf, "%z", &local);
        text += buf;
    }
    return text;
}

namespace {

// An id's field: quoted when empty, so that it is not read as a field left out, and when
// it starts or ends with a blank, which tools that trim fields would otherwise lose.
std::string idField(const std::string& utf8) {
    if (utf8.empty() || utf8.front() == ' ' || utf8.back() == ' ') return csv::quotedField(utf8);
    return csv::field(utf8);
}

} // namespace

std::string rowLine(const JournalEntry& e, std::uint64_t group) {
    auto [product, productBytes] = idColumns(e.product);
    auto [warehouse, warehouseBytes] = idColumns(e.warehouse);
    const bool wholeRow = e.column == kWholeRow;
    const bool hasWarehouse = !wholeRow && balanceTable(e.table) && balanceTable(e.table)->perWarehouse();
    std::string text = csv::field(e.table) + ',';
    // A deleted row's own values name its ids; its id fields stay as they always were.
    text += (wholeRow ? csv::field(product) : idField(product)) + ',';
    text += (hasWarehouse ? idField(warehouse) : csv::field(warehouse)) + ',';
    text += csv::record({e.column, e.before.value_or(""), e.written.value_or(""), e.time, productBytes,
                         warehouseBytes, std::to_string(group)});
    return text + '\n';
}

bool isJournaledColumn(const std::string& table, const std::string& column) {
    const BalanceTable* written = balanceTable(table);
    if (!written) return false;
    return written->wholeRows ? column == kWholeRow : written->value(column) != nullptr;
}

JournalEntry entryFromFields(const std::vector<std::string>& f, const std::vector<bool>& quoted) {
    if (!isJournaledColumn(f[0], f[3]))
        throw JournalError("it names a value no run writes: " + f[0] + "." + f[3]);
    JournalEntry e;
    e.table = f[0];
    e.column = f[3];
    e.product = idFrom(f[1], f[7], "product");
    e.warehouse = idFrom(f[2], f[8], "warehouse");
    for (const auto& [id, what] : {std::pair{&e.product, "product"}, std::pair{&e.warehouse, "warehouse"}})
        if (id->size() > kLongestId)
            throw JournalError(std::string("the ") + what + " is " + std::to_string(id->size()) +
                               " bytes long, longer than any id a store holds");
    e.time = f[6];
    if (e.column == kWholeRow) {
        // A row deleted (its values before) or put back (its values written).
        if (f[4].empty() == f[5].empty())
            throw JournalError("a whole row needs its values either before or written");
        const std::string& row = f[4].empty() ? f[5] : f[4];
        wholeRowFromText(row);
        (f[4].empty() ? e.written : e.before) = row;
        return e;
    }
    // Every id a store holds is one, the empty one and ids of blanks too.
    const bool warehouseGiven = !e.warehouse.empty() || quoted.at(2) || !f[8].empty();
    if (!balanceTable(e.table)->perWarehouse() && warehouseGiven)
        throw JournalError("a product total names a warehouse");
    e.before = number(f[4], "before");
    e.written = number(f[5], "written");
    return e;
}

// Each value is NAME=text, NAME:hex=bytes when the text would not give the bytes back, or
// NAME alone for null.
std::string wholeRowText(const std::vector<std::string>& names, const db::Params& values) {
    std::vector<std::string> items;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string item = names[i];
        if (values[i]) {
            auto [utf8, bytes] = idColumns(*values[i]);
            item += bytes.empty() ? "=" + utf8 : ":hex=" + bytes;
        }
        items.push_back(std::move(item));
    }
    return csv::record(items);
}

std::pair<std::vector<std::string>, db::Params> wholeRowFromText(const std::string& text) {
    const auto items = csv::split(text);
    if (!items) throw JournalError(kQuoteNotClosed);
    std::pair<std::vector<std::string>, db::Params> row;
    for (const std::string& item : *items) {
        size_t equals = item.find('=');
        std::string name = item.substr(0, equals);
        db::Value value;
        if (equals != std::string::npos) {
            std::string given = item.substr(equals + 1);
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ":hex") == 0) {
                name.resize(name.size() - 4);
                value = unhex(given, "a value");
            } else {
                value = idFrom(given, "", "a value");
            }
        }
        if (name.empty()) throw JournalError("a deleted row's value has no column name");
        row.first.push_back(std::move(name));
        row.second.push_back(std::move(value));
    }
    return row;
}

} // namespace vornel::recount::journal_format

namespace vornel::recount {

bool JournalEntry::ofWarehouse() const {
    const BalanceTable* written = balanceTable(table);
    return written && written->perWarehouse() && column != journal_format::kWholeRow;
}

} // namespace vornel::recount
