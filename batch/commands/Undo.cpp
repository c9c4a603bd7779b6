#include "batch/commands/Commands.h"
#include "batch/console/ConsoleStreams.h"
#include "batch/report/Json.h"
#include "batch/report/Plural.h"
#include "batch/commands/JournalFolders.h"
#include "batch/commands/RunStore.h"
#include "batch/report/RunSummary.h"
#include "batch/console/TerminalText.h"

#include "db/ConnectionDefinition.h"
#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/journal/JournalFolder.h"
#include "recount/run/Undo.h"

#include <iostream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace vornel::batch {
namespace {

// Ids quoted, so that the empty one and blanks at either end show; control characters
// and line breaks escaped, as everything from a journal that reaches the terminal.
std::string valuePlace(const recount::JournalEntry& e) {
    std::string text = "'" + db::utf8FromBig5(e.product) + "' " + e.table;
    if (e.ofWarehouse()) text += " '" + db::utf8FromBig5(e.warehouse) + "'";
    return terminalText(text + " " + e.column);
}

std::string shownValue(const db::Value& v) { return v ? terminalText(db::utf8FromBig5(*v)) : "null"; }

// The package's service user: root undoes the journals of its units.
constexpr const char* kServiceUser = "vornel";

bool isServiceUser(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    return ::getpwnam_r(kServiceUser, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
           found->pw_uid == uid;
}

// Whoever may write a journal may make an undo write what it says: it must belong to the
// user running the undo or to root (root also undoes the service user's journals, and no
// other user's), and nobody else may write it. Says what is wrong, or nothing.
std::string untrustedJournal(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return "";  // the reader says why it cannot read it
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0) {
        if (me != 0) return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        if (!isServiceUser(st.st_uid))
            return "it belongs to another user (uid " + std::to_string(st.st_uid) + "), neither root nor the service user " +
                   kServiceUser;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
    return "";
}

// `undo last`: the newest journal of a correction of `store` (an undo's own journals
// are passed over) in the folders --journals lists; none when there is none. Counts the
// journals passed over that have no store, as those of earlier versions.
std::optional<std::filesystem::path> lastCorrectionJournal(const std::vector<std::filesystem::path>& folders,
                                                           const std::string& store, size_t& withoutStore) {
    for (const auto& file : listedJournals(folders)) {
        recount::JournalHeader header;
        try {
            header = recount::readJournalHeader(file);
        } catch (const std::exception& e) {
            // One of this store's that cannot be read may be the last: an older one is not
            // the one meant.
            const auto name = recount::journalName(file);
            if (name && name->store == store)
                throw std::runtime_error(std::string(e.what()) + "; it may be the last journal of store " + store +
                                         ": name the journal to undo. Nothing was written");
            continue;
        }
        if (header.store.empty()) ++withoutStore;
        if (header.store == store && !header.ofUndo()) return file;
    }
    return std::nullopt;
}

// The scrap lines of an undo's summary: put back (or deleted again, undoing an undo).
std::string wholeRowsText(const recount::JournalReader& journal, const recount::UndoCounts& rows, bool check) {
    if (journal.wholeRowsDeleted() + journal.wholeRowsPutBack() == 0) return "";
    const char* done = journal.wholeRowsPutBack() == 0 ? (check ? " to put back" : " put back")
                       : journal.wholeRowsDeleted() == 0 ? (check ? " to delete again" : " deleted again")
                                                          : (check ? " to restore" : " restored");
    std::string text = ", " + counted(static_cast<long long>(rows.restored), "scrap line") + done;
    if (rows.alreadyBefore) text += ", " + std::to_string(rows.alreadyBefore) + " there already";
    if (rows.skipped) text += ", " + std::to_string(rows.skipped) + (check ? " to skip" : " skipped");
    return text;
}

// The journal --undo names: a path as given, or a bare name as --journals lists it, found
// in the folders it lists.
std::filesystem::path namedJournal(const Options& options) {
    const std::filesystem::path& given = *options.undo;
    std::error_code ec;
    if (given.has_parent_path() || std::filesystem::exists(given, ec)) return given;
    for (const auto& folder : listedJournalFolders(options))
        if (std::filesystem::exists(folder / given, ec)) return folder / given;
    return given;
}

} // namespace

int runUndo(const Options& given) {
    Options options = given;
    if (*given.undo == kLastJournal) {
        const std::optional<std::string> store = runStore(given);
        if (!store) {
            std::cerr << Priority::Error << "vornel-batch: undo last needs the store: the definition "
                      << terminalText(given.connections.value_or(db::defaultDefinitionFile()).string())
                      << " names none (neither its file nor its database has a store name); give --store NAME\n";
            return kBadUsage;
        }
        const auto folders = listedJournalFolders(given);
        size_t withoutStore = 0;
        const auto last = lastCorrectionJournal(folders, *store, withoutStore);
        if (!last) {
            std::cerr << Priority::Error << "vornel-batch: no journal of a correction of store " << *store << " in "
                      << terminalText(folders.empty() ? std::string("any folder (none is known: name one with "
                                                                    "--journal-dir)")
                                                      : foldersText(folders));
            if (withoutStore)
                std::cerr << " (passed over " << counted(static_cast<long long>(withoutStore), "journal")
                          << " without a store, as earlier versions wrote them: --journals lists them; undo one "
                             "by its name)";
            std::cerr << "; nothing was written\n";
            return kBadUsage;
        }
        std::cerr << Priority::Info << "vornel-batch: the last correction of store " << *store << ": "
                  << terminalText(last->string()) << '\n';
        options.undo = *last;
    } else {
        options.undo = namedJournal(given);
    }
    const auto started = std::chrono::steady_clock::now();
    // A FIFO or a device would block the reader or never end: never read, forced or not.
    if (struct stat st {}; ::lstat(options.undo->c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw std::runtime_error("the journal " + options.undo->string() + " is not a regular file; nothing was written");
    if (const std::string why = untrustedJournal(*options.undo); !why.empty()) {
        if (!options.forceJournalOwner)
            throw std::runtime_error("the journal " + options.undo->string() + " is not to be trusted: " + why +
                                     "; nothing was written. --force-journal-owner reads it all the same");
        std::cerr << Priority::Warning << "vornel-batch: warning: the journal " << options.undo->string()
                  << " is not to be trusted: " << why << "; read all the same (--force-journal-owner)\n";
    }
    const recount::JournalReader journal(*options.undo);
    db::Database database(options.connections.value_or(db::defaultDefinitionFile()));
    const char* restoredVerb = options.check ? "would restore" : "restored";
    const char* skippedVerb = options.check ? "would skip" : "skipped";
    const char* alreadyVerb = options.check ? "would leave" : "left";
    std::unique_ptr<JsonWriter> json;
    if (options.format == Format::Json) {
        json = std::make_unique<JsonWriter>(std::cout);
        json->beginObject();
        json->key("schema_version").integer(kJsonSchemaVersion);
        json->key("command").string("undo");
        json->key("check").boolean(options.check);
        json->key("journal").string(options.undo->string());
        json->key("values").beginArray();
    }
    const recount::UndoSummary summary = recount::undoJournal(
        database, journal, runJournalSettings(options), {options.check, options.forceDatabase},
        [&](const recount::UndoOutcome& o) {
            const recount::JournalEntry& e = o.row.entry;
            if (json) {
                json->beginObject();
                json->key("outcome").string(o.restored ? "restored" : o.alreadyBefore ? "as_before" : "skipped");
                json->key("table").string(e.table);
                json->id("product", e.product);
                json->optionalId("warehouse", e.ofWarehouse() ? std::optional(e.warehouse) : std::nullopt);
                json->key("column").string(e.column);
                json->key("before").optionalString(e.before);
                json->key("written").optionalString(e.written);
                json->key("now").optionalString(o.now);
                json->key("row_gone").boolean(o.rowGone);
                json->endObject();
                return;
            }
            if (e.column == recount::journal_format::kWholeRow) {
                const bool putBack = e.before.has_value();
                std::cout << (o.restored ? restoredVerb : o.alreadyBefore ? alreadyVerb : skippedVerb) << ": "
                          << e.table << (putBack ? " row deleted by the run: " : " row put back by an undo: ")
                          << shownValue(putBack ? e.before : e.written)
                          << (o.restored ? "" : putBack ? " (a row with the same key is there)" : " (no such row)")
                          << '\n';
                return;
            }
            if (o.alreadyBefore)
                std::cout << alreadyVerb << ": " << valuePlace(e) << ": it holds " << shownValue(e.before)
                          << " as before the run already\n";
            else if (o.restored)
                std::cout << restoredVerb << ": " << valuePlace(e) << ": " << shownValue(e.written) << " -> "
                          << shownValue(e.before) << '\n';
            else
                std::cout << skippedVerb << ": " << valuePlace(e) << ": the run wrote " << shownValue(e.written)
                          << ", it now holds " << (o.rowGone ? std::string("no row") : shownValue(o.now)) << '\n';
        });
    // Said once the journal was found to belong here: a refused undo names its refusal alone.
    if (journal.cutOffLine())
        std::cerr << Priority::Warning << "vornel-batch: line " << journal.cutOffLine()
                  << " of the journal was cut off when its run ended: passed over\n";
    if (journal.unmarkedRows())
        std::cerr << Priority::Warning << "vornel-batch: " << counted(static_cast<long long>(journal.unmarkedRows()), "value")
                  << " of the journal " << (journal.unmarkedRows() == 1 ? "was" : "were")
                  << " written ahead of a commit that is not "
                     "marked: each is restored only where the column holds what the run wrote\n";
    if (!summary.databaseWarning.empty()) std::cerr << Priority::Warning << "vornel-batch: warning: " << summary.databaseWarning << '\n';
    const recount::UndoCounts& values = summary.values;
    const bool allBack = values.skipped == 0 && summary.wholeRows.skipped == 0;
    if (json) {
        auto count = [&](const char* key, size_t n) { json->key(key).integer(static_cast<long long>(n)); };
        json->endArray();
        count("restored", values.restored);
        count("skipped", values.skipped);
        count("as_before", values.alreadyBefore);
        count("scrap_lines_restored", summary.wholeRows.restored);
        count("scrap_lines_skipped", summary.wholeRows.skipped);
        count("scrap_lines_as_before", summary.wholeRows.alreadyBefore);
        json->key("undo_journal").optionalString(summary.journal ? std::optional(summary.journal->string()) : std::nullopt);
        json->endObject();
        json.reset();
    }
    std::cout << std::flush;
    // The values count as the correction's summary and --journals count them; scrap lines apart.
    std::cerr << (allBack ? Priority::Info : Priority::Warning) << "summary: "
              << values.restored << (values.restored == 1 ? " value " : " values ")
              << (options.check ? "to restore, " : "restored, ") << values.skipped
              << (options.check ? " to skip" : " skipped");
    if (values.alreadyBefore) std::cerr << ", " << values.alreadyBefore << " as before already";
    std::cerr << wholeRowsText(journal, summary.wholeRows, options.check);
    std::cerr << ", " << secondsText(std::chrono::steady_clock::now() - started);
    if (summary.journal) std::cerr << ", journal: " << summary.journal->string();
    std::cerr << '\n';
    return allBack ? kDone : kDrift;
}

} // namespace vornel::batch
