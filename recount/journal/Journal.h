#pragma once

#include "db/Value.h"
#include "recount/journal/JournalFormat.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

namespace vornel::recount {

// The mode of an undo's journal: this, then the name of the journal it undid.
inline constexpr const char* kUndoMode = "undo of ";

// Where a front end keeps its journals and for how long.
struct JournalSettings {
    JournalSettings(std::filesystem::path folder = {}, std::string frontEnd = {}, int retentionDays = 90,
                    std::string store = {})
        : folder(std::move(folder)), frontEnd(std::move(frontEnd)), retentionDays(retentionDays),
          store(std::move(store)) {}

    std::filesystem::path folder;
    std::string frontEnd; // "window", "vornel-batch", ...
    int retentionDays = 90;
    // The store the run is of, for the journal's name and header; empty for none.
    std::string store;
};

// $XDG_DATA_HOME/vornel/journal, else ~/.local/share/vornel/journal; empty when neither
// names an absolute folder.
std::filesystem::path defaultJournalFolder();

// The folder VORNEL_JOURNAL_DIR names; none when it is unset or empty. The setting's one
// reader, for the settings below and for a front end that asks whether a folder is named.
std::optional<std::filesystem::path> journalFolderFromEnvironment();

// The settings a front end starts from: the folder named by VORNEL_JOURNAL_DIR, else the
// default one; the retention named by VORNEL_JOURNAL_DAYS, else 90 days.
JournalSettings journalSettingsFromEnvironment(std::string frontEnd);

// What a journal says about its run. Texts are UTF-8.
struct JournalHeader {
    std::string runId;
    std::string started; // local time, ISO 8601
    std::string ended;   // empty while the run has not completed
    bool completed = false;
    std::string frontEnd; // the settings' front end
    std::string mode;    // "all products", "one product", kUndoMode + FILE
    std::string product; // empty for every product
    std::string store;   // the settings' store; empty in journals without one
    std::string database; // the definition file's Database key, never the password
    // What the server says of the database itself (db::identifyDatabase): a journal is
    // undone only where this is the same. Empty in journals written before it was kept.
    std::string databaseIdentity;
    std::string server; // the Firebird server the run reached; empty in journals without it
    std::string version;

    // Whether the journal is an undo's own rather than a correction's.
    bool ofUndo() const { return mode.rfind(kUndoMode, 0) == 0; }
};

// One value a run changed. Ids are the database's Big5 bytes; the warehouse is empty
// for the product master. A null value is nullopt. A row the run deleted whole has the
// column journal_format::kWholeRow and its values, as wholeRowText, before.
struct JournalEntry {
    std::string table;
    std::string product;
    std::string warehouse;
    std::string column;
    db::Value before;
    db::Value written;
    std::string time;

    // Whether the row's table is kept per warehouse, so that `warehouse` is an id (the
    // empty one too) rather than left out.
    bool ofWarehouse() const;
    // Whether the row is a whole row (a scrap line) deleted or put back, not a value:
    // values changed never count it.
    bool wholeRow() const { return column == journal_format::kWholeRow; }
};

struct Journal {
    JournalHeader header;
    std::vector<JournalEntry> entries; // in the order they were written
};

// The local time now as a journal writes it, e.g. 2025-03-01T14:05:09.123+0100.
std::string journalTimeNow();

// Writes one run's journal as the run goes, ahead of the database: the rows of a group of
// writes (value before, value to be written) reach the disk before the group's
// transaction commits, and a commit mark follows once it has. So whatever ends the run,
// every value it changed is in the journal; a group without its mark may or may not have
// committed, which the undo's compare-and-set tells. The file is created owner-only in
// the settings' folder (created owner-only when missing), once the folder is found safe
// (trustedJournalFolder) and journals older than the retention were removed. Once a write failed, the writer refuses every later one.
class JournalWriter {
public:
    JournalWriter(const JournalSettings& settings, JournalHeader header);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::filesystem::path& file() const { return file_; }
    size_t rows() const { return rows_; }

    // Writes `rows` as one group and forces them to disk; returns the group's number.
    // Throws JournalError when they cannot be written: the group must not commit then.
    std::uint64_t writeAhead(const std::vector<JournalEntry>& rows);
    // Marks the group committed.
    void committed(std::uint64_t group);
    // Marks the run completed, with its end time.
    void complete();

private:
    [[noreturn]] void fail(const std::string& what);
    void append(const std::string& text);

    std::filesystem::path file_;
    int fd_ = -1;
    long endedAt_ = 0; // offset of the end time's placeholder
    off_t written_ = 0; // the file's length after the last whole write
    bool broken_ = false;
    std::uint64_t groups_ = 0;
    size_t rows_ = 0;
};

// One row of a journal as read, with where it stands.
struct JournalRow {
    JournalEntry entry;
    std::uint64_t group = 0; // 0 in journals without groups, whose rows were all committed
    size_t line = 0;         // of the file, from 1
};

// Reads a journal strictly, streaming: the constructor reads the header and checks every
// row (fields, table and column, numbers, ids and bytes) and throws JournalError naming
// the first bad line, so that nothing is written from a journal with one. Only the cut-off
// last line of a run that did not complete is passed over, and told. Memory does not grow
// with the file's length.
class JournalReader {
public:
    explicit JournalReader(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    const JournalHeader& header() const { return header_; }
    size_t rows() const { return rows_; }
    // Of the rows, the values changed, and the whole rows (scrap lines) deleted or put
    // back, which are no values.
    size_t values() const { return rows_ - wholeRowsDeleted_ - wholeRowsPutBack_; }
    size_t wholeRowsDeleted() const { return wholeRowsDeleted_; }
    size_t wholeRowsPutBack() const { return wholeRowsPutBack_; }
    // Rows of groups without a commit mark: written ahead of a commit that may not have
    // happened.
    size_t unmarkedRows() const { return unmarkedRows_; }
    // The line passed over as cut off, 0 when none was.
    size_t cutOffLine() const { return cutOffLine_; }

    void forEach(const std::function<void(const JournalRow&)>& visit) const;
    void forEachNewestFirst(const std::function<void(const JournalRow&)>& visit) const;

private:
    struct Checkpoint {
        std::streamoff offset;
        size_t line;
        size_t row;
    };
    // Reads rows from `from`, up to `count` of them, calling `visit` for each.
    void readRows(const Checkpoint& from, size_t count,
                  const std::function<void(const JournalRow&)>& visit) const;

    std::filesystem::path file_;
    JournalHeader header_;
    bool grouped_ = true;
    size_t rows_ = 0;
    size_t wholeRowsDeleted_ = 0;
    size_t wholeRowsPutBack_ = 0;
    size_t unmarkedRows_ = 0;
    size_t cutOffLine_ = 0;
    std::vector<Checkpoint> checkpoints_; // every kRowsPerCheckpoint rows
};

// A journal's header alone, as the reader reads it; throws JournalError when the file
// cannot be read or is no journal. Its rows are not looked at.
JournalHeader readJournalHeader(const std::filesystem::path& file);

// A whole journal in memory, for small ones; ids come back as the run's Big5 bytes.
Journal readJournal(const std::filesystem::path& file);

} // namespace vornel::recount
