#include "batch/Commands.h"

#include "db/Database.h"
#include "db/TextCodec.h"
#include "recount/Undo.h"

#include <iostream>

namespace vornel::batch {
namespace {

std::string place(const recount::JournalEntry& e) {
    std::string text = db::utf8FromBig5(e.product) + " " + e.table;
    if (!e.warehouse.empty()) text += " " + db::utf8FromBig5(e.warehouse);
    return text + " " + e.column;
}

std::string shown(const db::Value& v) { return v ? *v : "null"; }

} // namespace

int runUndo(const Options& options) {
    recount::Journal journal = recount::readJournal(*options.undo);
    db::Database database(options.connections.value_or(db::defaultDefinitionFile()));
    recount::UndoReport report =
        recount::undoJournal(database, journal, *options.undo, journalSettings(options), options.check);

    const char* restoredVerb = options.check ? "would restore" : "restored";
    const char* skippedVerb = options.check ? "would skip" : "skipped";
    for (const auto& e : report.restored)
        std::cout << restoredVerb << ": " << place(e) << ": " << shown(e.written) << " -> "
                  << shown(e.before) << '\n';
    for (const auto& s : report.skipped)
        std::cout << skippedVerb << ": " << place(s.entry) << ": the run wrote "
                  << shown(s.entry.written) << ", it now holds "
                  << (s.rowGone ? std::string("no row") : shown(s.now)) << '\n';
    std::cout << report.restored.size() << " values " << restoredVerb << ", "
              << report.skipped.size() << " " << skippedVerb << '\n'
              << std::flush;
    if (report.journal) std::cerr << "journal: " << report.journal->string() << '\n';
    return report.skipped.empty() ? kDone : kDrift;
}

} // namespace vornel::batch
