#pragma once

#include "db/Value.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::recount {

// Where a front end keeps its journals and for how long.
struct JournalSettings {
    std::filesystem::path folder;
    std::string frontEnd; // "window", "vornel-batch", ...
    int retentionDays = 90;
};

// $XDG_DATA_HOME/vornel/journal, else ~/.local/share/vornel/journal.
std::filesystem::path defaultJournalFolder();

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
    std::string mode;    // "all products", "one product", "undo of FILE"
    std::string product; // empty for every product
    std::string database; // the definition file's Database key, never the password
    std::string version;
};

// One value a run changed. Ids are the database's Big5 bytes; the warehouse is empty
// for the product master. A null value is nullopt.
struct JournalEntry {
    std::string table;
    std::string product;
    std::string warehouse;
    std::string column;
    db::Value before;
    db::Value written;
    std::string time;
};

struct Journal {
    JournalHeader header;
    std::vector<JournalEntry> entries; // in the order they were written
};

// The local time now as a journal writes it, e.g. 2025-03-01T14:05:09.123+0100.
std::string journalTimeNow();

// Writes one run's journal as the run goes: the header when opened, a row per changed
// value, flushed at once so that a run that dies leaves what it committed. The file is
// created owner-only in the settings' folder (created owner-only when missing), once the
// folder is found safe (trustedJournalFolder) and journals older than the retention were
// removed.
class JournalWriter {
public:
    JournalWriter(const JournalSettings& settings, JournalHeader header);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::filesystem::path& file() const { return file_; }
    size_t rows() const { return rows_; }

    void record(const JournalEntry& entry);
    // Marks the run completed, with its end time.
    void complete();

private:
    void fail(const std::string& what) const;

    std::filesystem::path file_;
    std::FILE* out_ = nullptr;
    long endedAt_ = 0; // offset of the end time's placeholder
    size_t rows_ = 0;
};

// Reads a journal written by JournalWriter; ids come back as the run's Big5 bytes.
Journal readJournal(const std::filesystem::path& file);

} // namespace vornel::recount
