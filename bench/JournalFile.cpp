#include "bench/JournalFile.h"

#include "db/TextCodec.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace vornel::bench {
namespace {

// One CSV record from `line` on; a quoted field may go on over further lines.
std::vector<std::string> csvRecord(std::istream& in, std::string line, bool& complete) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    complete = true;
    for (size_t i = 0;; ++i) {
        if (i == line.size()) {
            if (!quoted) break;
            if (!std::getline(in, line)) {
                complete = false;
                break;
            }
            field += '\n';
            i = static_cast<size_t>(-1);
            continue;
        }
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

std::string bytesFromHex(const std::string& text) {
    if (text.size() % 2) throw std::runtime_error("journal: bad byte column \"" + text + "\"");
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// The id's bytes: from hex where given, else the UTF-8 text back in Big5.
std::string id(const std::string& text, const std::string& hex) {
    if (!hex.empty()) return bytesFromHex(hex);
    try {
        return db::big5FromUtf8(text);
    } catch (const db::EncodingError&) {
        return text;
    }
}

} // namespace

JournalRows readJournalRows(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the journal " + file.string());
    JournalRows result;
    std::map<std::string, size_t> columnOf;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        bool complete = true;
        std::vector<std::string> fields = csvRecord(in, line, complete);
        if (columnOf.empty()) {
            for (size_t i = 0; i < fields.size(); ++i) columnOf[fields[i]] = i;
            for (const char* needed : {"table", "product", "warehouse", "column", "before", "written"})
                if (!columnOf.count(needed))
                    throw std::runtime_error(file.string() + ": no column \"" + needed + "\" in its header");
            continue;
        }
        if (!complete || fields.size() < columnOf.size()) {
            ++result.torn;
            continue;
        }
        auto field = [&](const char* name) {
            auto it = columnOf.find(name);
            return it == columnOf.end() ? std::string() : fields[it->second];
        };
        auto value = [&](const char* name) {
            std::string text = field(name);
            return text.empty() ? db::Value() : db::Value(text);
        };
        result.rows.push_back({field("table"), id(field("product"), field("product_bytes")),
                               id(field("warehouse"), field("warehouse_bytes")), field("column"),
                               value("before"), value("written")});
    }
    if (columnOf.empty()) throw std::runtime_error(file.string() + " has no header row");
    return result;
}

} // namespace vornel::bench
