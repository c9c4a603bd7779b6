#pragma once

#include "db/Database.h"
#include "recount/journal/Journal.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vornel::recount {

// Puts back the rows a run deleted whole (and takes out those an undo put back), for
// an undo. Column names come from a journal anyone may edit: each must be a column of the
// table, and goes into the statement as a delimited identifier.
class WholeRowUndo {
public:
    WholeRowUndo(db::Database& db, const std::string& table);

    // Whether the undo of `entry` applies: a deleted row comes back only while fewer rows
    // with its key are there than the journal deleted (its primary key, else all its
    // values); an inserted row goes only while one with all its values is there.
    // With `journal`, it is undone, journaled ahead of its commit; without, one snapshot
    // of earlier answers is kept, so that a check answers as the undo would.
    bool undo(const JournalEntry& entry, JournalWriter* journal);

private:
    struct Row {
        std::vector<std::string> names;
        db::Params values;
    };
    Row checked(const std::string& text) const;
    std::string keyOf(const Row& row, bool wholeRow, std::string& condition, db::Params& params) const;

    db::Database& db_;
    std::string table_;
    std::set<std::string> columns_;
    std::vector<std::string> primaryKey_;
    std::map<std::string, long> seen_;      // deleted rows met so far, by key
    std::map<std::string, long> simulated_; // a check's rows put back (+) or taken out (-)
};

} // namespace vornel::recount
