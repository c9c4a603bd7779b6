/*
 * Turns a journal file into entries that can be compared with a database's state. Each record is
 * completed, split into fields and read through a map from column name to position, which the
 * first record fills. An unreadable file or a missing header is an error, while a short row is
 * only counted.
 */
#include "bench/JournalFile.h"

#include "recount/journal/Csv.h"

#include <fstream>
#include <map>

namespace vornel::bench {

JournalRows readJournalRows(const std::filesystem::path& file) {
    namespace csv = recount::csv;
    using recount::JournalError;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw JournalError("cannot read the journal " + file.string());
    JournalRows result;
    std::map<std::string, size_t> columnOf;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so a CR before the newline is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        bool cutOff = in.eof();
        csv::readRestOfRecord(in, line, cutOff);
        const auto fields = csv::split(line);
        if (columnOf.empty()) {
            for (size_t i = 0; fields && i < fields->size(); ++i) columnOf[(*fields)[i]] = i;
            for (const char* needed : {"table", "product", "warehouse", "column", "before", "written"})
                if (!columnOf.count(needed))
                    throw JournalError(file.string() + ": no column \"" + needed + "\" in its header");
            continue;
        }
        // With eight different names in the header, a row of seven fields counts as torn; reading
        // it by name could run past its end.
        if (!fields || fields->size() < columnOf.size()) {
            ++result.torn;
            continue;
        }
        auto field = [&](const char* name) {
            auto it = columnOf.find(name);
            return it == columnOf.end() ? std::string() : (*fields)[it->second];
        };
        // An empty field becomes a null value, so null and empty text read alike.
        auto value = [&](const char* name) {
            std::string text = field(name);
            return text.empty() ? db::Value() : db::Value(text);
        };
        using recount::journal_format::idFrom;
        result.rows.push_back({field("table"), idFrom(field("product"), field("product_bytes"), "product"),
                               idFrom(field("warehouse"), field("warehouse_bytes"), "warehouse"),
                               field("column"), value("before"), value("written"), {}});
    }
    if (columnOf.empty()) throw JournalError(file.string() + " has no header row");
    return result;
}

} // namespace vornel::bench
