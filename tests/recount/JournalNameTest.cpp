/*
 * Checks how a journal's file name carries its store and start, and what depends on that. The
 * first test takes names apart with journalName and sorts paths with startedLater, without
 * touching the disk. The others write files into a folder of their own and follow the store from
 * the settings to the file name and the header, then list and prune journals with and without a
 * store together.
 */
#include "recount/journal/Journal.h"
#include "recount/journal/JournalFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace vornel;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Names of both forms read back to their store and start; anything else is no journal's,
// so it is neither listed nor removed.
TEST(JournalNameTest, NamesOfBothFormsReadBackToTheirStoreAndStart) {
    // An empty optional means that the name must be refused.
    struct Case {
        const char* name;
        std::optional<std::pair<std::string, std::string>> read; // store, started
    };
    // The start is found at the end of the name: 8 digits, 9 digits, a number and perhaps one more
    // number. What stands before it is the store, so "20261217-20261217-231617585-1" gives the
    // store 20261217. A date of 7 digits, a missing number, a third number or an empty store makes
    // the name no journal's.
    const Case cases[] = {
        {"vornel-20261217-231617585-26260.csv", std::pair{"", "20261217-231617585-26260"}},
        {"vornel-20261217-231617585-26260-2.csv", std::pair{"", "20261217-231617585-26260-2"}},
        {"vornel-store1-20261217-231617585-26260.csv", std::pair{"store1", "20261217-231617585-26260"}},
        {"vornel-store1-20261217-231617585-26260-3.csv", std::pair{"store1", "20261217-231617585-26260-3"}},
        // Stores of dashes and digits, and one that looks like a date.
        {"vornel-north-07-20261217-231617585-1.csv", std::pair{"north-07", "20261217-231617585-1"}},
        {"vornel-20261217-20261217-231617585-1.csv", std::pair{"20261217", "20261217-231617585-1"}},
        {"vornel-s@x.y_z-20261217-231617585-1.csv", std::pair{"s@x.y_z", "20261217-231617585-1"}},
        {"vornel-sales-2024.csv", std::nullopt},
        {"vornel-.csv", std::nullopt},
        {"vornel--20261217-231617585-1.csv", std::nullopt},
        {"vornel-s1-2026121-231617585-1.csv", std::nullopt},
        {"vornel-s1-20261217-231617585.csv", std::nullopt},
        {"vornel-s1-20261217-231617585-1-2-3.csv", std::nullopt},
        {"vornel-s1-20261217-231617585-1.csv.bak", std::nullopt},
        {"notes-20261217-231617585-1.csv", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = recount::journalName(fs::path("/var/lib/vornel/journal") / c.name);
        // Stops the test on a mismatch, since the lines below read both optionals.
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (!read) continue;
        EXPECT_EQ(read->store, c.read->first);
        EXPECT_EQ(read->started, c.read->second);
    }
    // Newest first whatever the store and the form, as a chain's journals sit in one folder.
    std::vector<fs::path> files = {"b/vornel-zz-20261216-010000000-9.csv", "a/vornel-20261217-000000000-1.csv",
                                   "a/vornel-aa-20261218-000000000-1.csv", "a/vornel-20261217-000000000-1-2.csv"};
    // Folder and store must not count: the paths in b and a and the stores zz and aa are placed so
    // that sorting by plain text would give another order. With equal starts, the one with the
    // extra number 2 is the later.
    std::sort(files.begin(), files.end(), recount::startedLater);
    EXPECT_EQ(files, (std::vector<fs::path>{"a/vornel-aa-20261218-000000000-1.csv", "a/vornel-20261217-000000000-1-2.csv",
                                            "a/vornel-20261217-000000000-1.csv", "b/vornel-zz-20261216-010000000-9.csv"}));
}

class JournalStoreTest : public ::testing::Test {
protected:
    // Also clears the folder before the test, in case an earlier process with the same id left one
    // behind.
    JournalStoreTest() { fs::remove_all(base); }
    ~JournalStoreTest() override { fs::remove_all(base); }
    const fs::path base = fs::temp_directory_path() / ("vornel-journal-store-" + std::to_string(::getpid()));
    const fs::path folder = base / "journal";
};

TEST_F(JournalStoreTest, StoreNamesTheJournalAndItsHeader) {
    fs::path file;
    {
        const recount::JournalSettings settings{folder, "test", 90, "north-07"};
        // The store is not set here; it has to reach the header from the settings.
        recount::JournalHeader header;
        header.mode = "all products";
        header.database = "storeserver:/data/north.fdb";
        recount::JournalWriter writer(settings, header);
        writer.committed(writer.writeAhead({{"STORE_QTY", "P1", "W1", "NOW_QTY", "1", "2", "t"}}));
        writer.complete();
        file = writer.file();
    }
    EXPECT_EQ(recount::journalName(file)->store, "north-07");
    EXPECT_EQ(recount::journalFiles(folder), std::vector<fs::path>{file});
    // The reader of the header alone and the reader of the whole journal must agree.
    for (const recount::JournalHeader& header : {recount::readJournalHeader(file), recount::readJournal(file).header}) {
        EXPECT_EQ(header.store, "north-07");
        EXPECT_EQ(header.database, "storeserver:/data/north.fdb");
        // Drops the 7 characters of "vornel-". The run id is the rest of the name, so it includes
        // the store.
        EXPECT_EQ(header.runId, file.stem().string().substr(7));
    }

    // A store that would not stay one name in the folder is refused; nothing is created.
    for (const char* store : {"../x", "a/b", "/"}) {
        SCOPED_TRACE(store);
        EXPECT_THROW(recount::JournalWriter({folder, "test", 90, store}, {}), recount::JournalError);
    }
    // The folder still holds just the first journal, so a refused store left no file in it.
    EXPECT_EQ(recount::journalFiles(folder), std::vector<fs::path>{file});
    EXPECT_FALSE(fs::exists(base / "x.csv"));
}

// Journals of earlier versions (no store in the name or the header) and of runs with a
// store are read, listed and removed past the retention alike.
TEST_F(JournalStoreTest, RetentionAndReadingTakeBothForms) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    // The VOID_SUB row has "*" as its column and no written value: a whole row deleted. Its before
    // value contains a comma and is therefore quoted. The STORE_QTY row is the one single value,
    // which explains the two counts of 1 below.
    const std::string older = "# Vornel change journal\n# run: 20200101-000000000-1\n# started: s\n# ended: e\n"
                              "# completed: yes\n# database: db\n# version: 0.1.0\n"
                              "table,product,warehouse,column,before,written,time,product_bytes,warehouse_bytes,group\n"
                              "VOID_SUB,,W1,*,\"PROD_ID,STOCK_ID=W1\",,t,,,1\nSTORE_QTY,P1,W1,NOW_QTY,1,2,t,,,1\n"
                              "# committed: 1 t\n";
    // Each file gets the same text, so only the name and the age can make a difference. The time
    // is set last, because writing would renew it.
    auto journal = [&](const std::string& name, int daysOld) {
        const fs::path file = folder / name;
        std::ofstream(file) << older;
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24) * daysOld);
        return file;
    };
    const fs::path oldForm = journal("vornel-20200101-000000000-1.csv", 100);
    const fs::path oldStore = journal("vornel-s1-20200101-000000000-2.csv", 100);
    const fs::path recentForm = journal("vornel-20200301-000000000-3.csv", 10);
    const fs::path recentStore = journal("vornel-s1-20200302-000000000-4.csv", 10);
    // Its content is a journal's and it is past the retention, but its name has no start, so it
    // must be neither listed nor removed.
    const fs::path other = journal("vornel-sales-2024.csv", 100);

    const recount::JournalReader reader(recentForm);
    EXPECT_EQ(reader.header().store, "");
    EXPECT_EQ(reader.values(), 1u);
    EXPECT_EQ(reader.wholeRowsDeleted(), 1u);
    EXPECT_EQ(recount::journalFiles(folder), (std::vector<fs::path>{recentStore, recentForm, oldStore, oldForm}));

    // Age goes by the time the file was last written, not by its name: the names all date from
    // 2020, and the two files set to 10 days old stay.
    recount::pruneJournals(folder, 90);
    EXPECT_EQ(recount::journalFiles(folder), (std::vector<fs::path>{recentStore, recentForm}));
    EXPECT_TRUE(fs::exists(other));
}

} // namespace
