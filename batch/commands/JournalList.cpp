/*
 * Lists the change journals found in the folders listedJournalFolders gives, as an aligned table
 * or as one JSON document. runJournalList opens each file as a ListedJournal, which keeps a
 * journal that cannot be read as an entry instead of failing. It drops those of other stores when
 * a store is named, then passes the rest on in the order listedJournals returned them. Both
 * outputs take their facts from the same entries, so they show the same journals.
 */
#include "batch/commands/Commands.h"
#include "batch/commands/JournalFolders.h"

#include "batch/report/Json.h"
#include "batch/console/TerminalText.h"
#include "batch/report/TextTable.h"
#include "recount/journal/JournalFolder.h"
#include "recount/journal/Journal.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace vornel::batch {

namespace {

// One journal as listed: its header and counts when it reads, else its name's store.
struct ListedJournal {
    std::filesystem::path file;
    // Empty when the reader threw on opening; check it before asking for the header or a count.
    std::optional<recount::JournalReader> journal;
    // Stays empty when neither the header nor the file's name gives a store.
    std::string store;

    // Catches the reader's exception here so that one damaged file does not end the whole listing.
    // An emplace that throws leaves the optional empty, and that alone marks the journal as
    // unreadable later on.
    explicit ListedJournal(std::filesystem::path path) : file(std::move(path)) {
        try {
            journal.emplace(file);
            store = journal->header().store;
        } catch (const std::exception&) {
            if (const auto name = recount::journalName(file)) store = name->store;
        }
    }
};

// Turns an empty text into a JSON null, so that a missing store or product is not written as "".
std::optional<std::string> optionalText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// Takes the count as a pointer to a member function, so that it is called only on a journal that
// was read. The key is written in either case, which gives each journal object the same keys.
void optionalCount(JsonWriter& json, const char* key, const std::optional<recount::JournalReader>& journal,
                   size_t (recount::JournalReader::*count)() const) {
    json.key(key);
    if (journal) json.integer(static_cast<long long>(((*journal).*count)()));
    else json.null();
}

// Unreadable journals are listed with "readable": false and nulls.
void writeJournalsJson(std::ostream& out, const Options& options, const std::vector<std::filesystem::path>& folders,
                       const std::vector<ListedJournal>& listed) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("journals");
    json.key("store").optionalString(options.store);
    json.key("folders").beginArray();
    for (const auto& folder : folders) json.string(folder.string());
    json.endArray();
    json.key("journals").beginArray();
    for (const ListedJournal& l : listed) {
        const auto& journal = l.journal;
        json.beginObject();
        json.key("file").string(l.file.string());
        json.key("readable").boolean(journal.has_value());
        json.key("store").optionalString(optionalText(l.store));
        json.key("database").optionalString(journal ? std::optional(journal->header().database) : std::nullopt);
        json.key("started").optionalString(journal ? std::optional(journal->header().started) : std::nullopt);
        json.key("mode").optionalString(journal ? std::optional(journal->header().mode) : std::nullopt);
        // Null here has two causes, an unreadable journal or a header without a product;
        // "readable" tells them apart.
        json.key("product").optionalString(journal ? optionalText(journal->header().product) : std::nullopt);
        optionalCount(json, "values_changed", journal, &recount::JournalReader::values);
        optionalCount(json, "scrap_lines_deleted", journal, &recount::JournalReader::wholeRowsDeleted);
        optionalCount(json, "scrap_lines_put_back", journal, &recount::JournalReader::wholeRowsPutBack);
        optionalCount(json, "rows", journal, &recount::JournalReader::rows); // all of them
        json.key("completed");
        if (journal) json.boolean(journal->header().completed);
        else json.null();
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

// "3 deleted", "3 put back" (an undo's), "0".
std::string scrapLinesText(const recount::JournalReader& journal) {
    // Both parts show when both counts are above zero: 3 deleted and 2 put back give "3 deleted, 2
    // put back".
    std::string text;
    if (journal.wholeRowsDeleted()) text = std::to_string(journal.wholeRowsDeleted()) + " deleted";
    if (journal.wholeRowsPutBack())
        text += (text.empty() ? "" : ", ") + std::to_string(journal.wholeRowsPutBack()) + " put back";
    return text.empty() ? "0" : text;
}

} // namespace

int runJournalList(const Options& options) {
    const std::vector<std::filesystem::path> folders = listedJournalFolders(options);
    std::vector<ListedJournal> listed;
    for (const auto& file : listedJournals(folders)) {
        ListedJournal l(file);
        // The store is known only once the entry is built, so the filter comes after opening the
        // file. An unreadable journal still matches through the store in its name.
        if (!options.store || l.store == *options.store) listed.push_back(std::move(l));
    }
    // Comes before the checks for empty lists, so that JSON output is a full document with empty
    // arrays even when there is no folder or no journal.
    if (options.format == Format::Json) {
        writeJournalsJson(std::cout, options, folders, listed);
        return kDone;
    }
    if (folders.empty()) {
        // Nothing to list is not a failure; the folder a run would need is named there.
        std::cout << "no journal folder: neither XDG_DATA_HOME nor HOME names an absolute folder; "
                     "name one with --journal-dir\n";
        return kDone;
    }
    if (listed.empty()) {
        std::cout << "no journals" << (options.store ? " of store " + *options.store : std::string()) << " in "
                  << terminalText(foldersText(folders)) << '\n';
        return kDone;
    }
    // Texts of the header are the file's: the table shows them escaped.
    std::vector<std::vector<std::string>> rows{
        {"started", "store", "database", "mode", "values", "scrap lines", "completed", "file"}};
    for (const ListedJournal& l : listed) {
        if (!l.journal) {
            // Fills all eight columns as a readable journal does; the store may still be known
            // from the file's name.
            rows.push_back({"?", l.store, "?", "(unreadable)", "?", "?", "?", l.file.string()});
            continue;
        }
        const recount::JournalHeader& h = l.journal->header();
        rows.push_back({h.started, h.store, h.database, h.product.empty() ? h.mode : h.mode + " " + h.product,
                        std::to_string(l.journal->values()), scrapLinesText(*l.journal), h.completed ? "yes" : "no",
                        l.file.string()});
    }
    // One flag for each column, in the order of the heading row; only the fifth, "values", is set.
    writeAligned(std::cout, rows, {false, false, false, false, true, false, false, false});
    return kDone;
}

} // namespace vornel::batch
