/*
 * Undoes a recorded run from its journal, or with the check option only tells what that would do.
 * The journal's path is settled first, then the file's kind, owner and write permission are looked
 * at, and only then are the journal and the database opened. undoJournal hands each outcome to a
 * callback, which prints it at once as a text line or as an element of a JSON array left open for
 * the length of the call. The counts it returns feed the closing JSON keys, the summary line and
 * the exit status. Results go to standard output, warnings and the summary to standard error.
 */
#include "batch/Commands.h"
#include "batch/ConsoleStreams.h"
#include "batch/Json.h"
#include "batch/Plural.h"
#include "batch/RunSummary.h"
#include "batch/TerminalText.h"

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/run/Undo.h"

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace vornel::batch {
namespace {

// Ids quoted, so that the empty one and blanks at either end show; control characters
// and line breaks escaped, as everything from a journal that reaches the terminal.
std::string place(const recount::JournalEntry& e) {
    // The id and the warehouse are Big5 in the journal and become UTF-8 before terminalText
    // escapes the joined text; the other way round, the escaping would work on Big5 bytes.
    std::string text = "'" + db::utf8FromBig5(e.product) + "' " + e.table;
    if (e.ofWarehouse()) text += " '" + db::utf8FromBig5(e.warehouse) + "'";
    return terminalText(text + " " + e.column);
}

// A value that is absent shows as null, which keeps it apart from an empty text.
std::string shown(const db::Value& v) { return v ? terminalText(db::utf8FromBig5(*v)) : "null"; }

// Whoever may write a journal may make an undo write what it says: it must belong to the
// user running the undo or to root (root, who may write anything, also undoes a service
// user's journal), and nobody else may write it. Says what is wrong, or nothing.
std::string untrustedJournal(const std::filesystem::path& file) {
    struct stat st {};
    // lstat looks at the path itself and does not follow a symbolic link, as in the check for a
    // regular file that runUndo makes before calling this.
    if (::lstat(file.c_str(), &st) != 0) return "";  // the reader says why it cannot read it
    // For an undo run by uid 1000, a journal of uid 1000 or of root passes and one of uid 1001
    // does not; run by root, any owner passes.
    if (st.st_uid != ::geteuid() && st.st_uid != 0 && ::geteuid() != 0)
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    // One of the two bits is enough: mode 0644 passes, 0664 and 0646 do not. This holds for root
    // as well.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
    return "";
}

} // namespace

// The journal --undo names: a path as given, or a bare name as --journals lists it, found
// in the folders it lists.
std::filesystem::path namedJournal(const Options& options) {
    // options.undo must be set: it is dereferenced without a check.
    const std::filesystem::path& given = *options.undo;
    std::error_code ec;
    // A path with a folder in it is taken as it stands, even when nothing is there. A bare name in
    // the working directory wins over one of the same name in a listed folder. The error code
    // overload keeps a folder that cannot be looked into from throwing.
    if (given.has_parent_path() || std::filesystem::exists(given, ec)) return given;
    // The order of the folders decides: the first one that has the name ends the search.
    for (const auto& folder : listedJournalFolders(options))
        if (std::filesystem::exists(folder / given, ec)) return folder / given;
    // Found nowhere, the name goes back unchanged, so that the later failure names what the user
    // typed.
    return given;
}

int runUndo(const Options& given) {
    // A copy, so that the path found takes the place of the name given: the messages, the JSON
    // "journal" key and the reader all use the same file.
    Options options = given;
    options.undo = namedJournal(given);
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
    // Built before the database object, so a journal that makes the reader throw ends the undo
    // before a connection definition is even chosen.
    const recount::JournalReader journal(*options.undo);
    db::Database database(options.connections.value_or(db::defaultDefinitionFile()));
    // The three verbs are chosen once, so that a check and a real undo share the printing code
    // below and differ in wording alone.
    const char* restoredVerb = options.check ? "would restore" : "restored";
    const char* skippedVerb = options.check ? "would skip" : "skipped";
    const char* alreadyVerb = options.check ? "would leave" : "left";
    std::unique_ptr<JsonWriter> json;
    // The document's head is written before the undo starts, and "values" stays open for the
    // callback to fill; it can be closed only after undoJournal has returned.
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
        database, journal, journalSettings(options), {options.check, options.forceDatabase},
        [&](const recount::UndoOutcome& o) {
            const recount::JournalEntry& e = o.row.entry;
            if (json) {
                json->beginObject();
                // The order matters: restored is asked first, then alreadyBefore, and whatever is
                // neither counts as skipped. The text lines below decide in the same order for
                // whole rows.
                json->key("outcome").string(o.restored ? "restored" : o.alreadyBefore ? "as_before" : "skipped");
                json->key("table").string(e.table);
                json->id("product", e.product);
                // An entry that is of no warehouse still gets both keys, as null, so a script
                // finds the same keys in every element.
                if (!e.ofWarehouse()) json->key("warehouse").null().key("warehouse_bytes").null();
                else json->id("warehouse", e.warehouse);
                json->key("column").string(e.column);
                json->key("before").optionalString(e.before);
                json->key("written").optionalString(e.written);
                json->key("now").optionalString(o.now);
                json->key("row_gone").boolean(o.rowGone);
                json->endObject();
                return;
            }
            // Such an entry stands for a row, not a column. With a `before` it is a row the run
            // deleted, and `before` is shown; without one it is a row an earlier undo put back,
            // and `written` is shown. The generic lines further down would print the marker as a
            // column name, hence the return.
            if (e.column == recount::journal_format::kWholeRow) {
                const bool putBack = e.before.has_value();
                std::cout << (o.restored ? restoredVerb : o.alreadyBefore ? alreadyVerb : skippedVerb) << ": "
                          << e.table << (putBack ? " row deleted by the run: " : " row put back by an undo: ")
                          << shown(putBack ? e.before : e.written)
                          << (o.restored ? "" : putBack ? " (a row with the same key is there)" : " (no such row)")
                          << '\n';
                return;
            }
            if (o.alreadyBefore)
                std::cout << alreadyVerb << ": " << place(e) << ": it holds " << shown(e.before)
                          << " as before the run already\n";
            else if (o.restored)
                std::cout << restoredVerb << ": " << place(e) << ": " << shown(e.written) << " -> "
                          << shown(e.before) << '\n';
            else
                std::cout << skippedVerb << ": " << place(e) << ": the run wrote " << shown(e.written)
                          << ", it now holds " << (o.rowGone ? std::string("no row") : shown(o.now)) << '\n';
        });
    // Said once the journal was found to belong here: a refused undo names its refusal alone.
    if (journal.cutOffLine())
        std::cerr << Priority::Warning << "vornel-batch: line " << journal.cutOffLine()
                  << " of the journal was cut off when its run ended: passed over\n";
    // The count picks both noun and verb, so one row reads "1 value of the journal was written
    // ahead".
    if (journal.unmarkedRows())
        std::cerr << Priority::Warning << "vornel-batch: " << counted(static_cast<long long>(journal.unmarkedRows()), "value")
                  << " of the journal " << (journal.unmarkedRows() == 1 ? "was" : "were")
                  << " written ahead of a commit that is not "
                     "marked: each is restored only where the column holds what the run wrote\n";
    if (!summary.databaseWarning.empty()) std::cerr << Priority::Warning << "vornel-batch: warning: " << summary.databaseWarning << '\n';
    if (json) {
        json->endArray();
        json->key("restored").integer(static_cast<long long>(summary.restored));
        json->key("skipped").integer(static_cast<long long>(summary.skipped));
        json->key("as_before").integer(static_cast<long long>(summary.alreadyBefore));
        json->key("undo_journal").optionalString(summary.journal ? std::optional(summary.journal->string()) : std::nullopt);
        json->endObject();
        // Destroying the writer before the flush below lets anything it may still put out at its
        // end be flushed too.
        json.reset();
    }
    std::cout << std::flush;
    // The summary goes to standard error in either format, so the JSON on standard output stays
    // whole. A single skipped value is enough to raise its priority to a warning.
    std::cerr << (summary.skipped == 0 ? Priority::Info : Priority::Warning) << "summary: "
              << summary.restored << (summary.restored == 1 ? " value " : " values ")
              << (options.check ? "to restore, " : "restored, ") << summary.skipped
              << (options.check ? " to skip" : " skipped");
    if (summary.alreadyBefore) std::cerr << ", " << summary.alreadyBefore << " as before already";
    std::cerr << ", " << secondsText(std::chrono::steady_clock::now() - started);
    if (summary.journal) std::cerr << ", journal: " << summary.journal->string();
    std::cerr << '\n';
    // Values that were as before already do not count against the undo: 3 restored, 2 as before
    // and 0 skipped give kDone, while 1 skipped gives kDrift, in a check as well.
    return summary.skipped == 0 ? kDone : kDrift;
}

} // namespace vornel::batch
