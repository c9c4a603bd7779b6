#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"

#include "batch/report/TextTable.h"
#include "db/TextCodec.h"
#include "recount/CorrectionClaim.h"
#include "recount/journal/Journal.h"
#include "recount/journal/JournalFolder.h"
#include "support/Till.h"
#include "tests/support/ChildProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornel;
using namespace vornel::test;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

using Quantities = std::map<std::string, std::string>;

// Cells whose value differs, as "product,table,warehouse,column,before,after".
std::set<std::string> changed(const Quantities& before, const Quantities& after) {
    std::set<std::string> result;
    for (const auto& [cell, value] : before)
        if (after.at(cell) != value) result.insert(cell + "," + value + "," + after.at(cell));
    return result;
}

// The same from a journal: each cell's first value before and last value written.
std::set<std::string> changed(const recount::Journal& journal) {
    std::map<std::string, std::pair<std::string, std::string>> cells;
    for (const auto& e : journal.entries) {
        if (e.column == "*") continue;
        std::string cell = db::utf8FromBig5(e.product) + "," + e.table + "," +
                           db::utf8FromBig5(e.warehouse) + "," + e.column;
        auto [it, first] = cells.emplace(cell, std::make_pair(e.before.value_or(""), ""));
        it->second.second = e.written.value_or("");
    }
    std::set<std::string> result;
    for (const auto& [cell, values] : cells) result.insert(cell + "," + values.first + "," + values.second);
    return result;
}

// Every row of the tables a run writes, sorted.
std::vector<std::vector<std::string>> balances(TestDatabase& database) {
    auto rows = database.rows("SELECT 'S', PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, LEND_QTY, NULL FROM STORE_QTY "
                              "UNION ALL SELECT 'P', PROD_ID, NULL, BEFORE_QTY, NOW_QTY, LEND_QTY, STD_COST FROM PRODUCT "
                              "UNION ALL SELECT 'V', PROD_ID, STOCK_ID, QTY, BILL_DATE, NULL, NULL FROM VOID_SUB");
    std::sort(rows.begin(), rows.end());
    return rows;
}

fs::path journalNamed(const std::string& err) {
    auto at = err.rfind("journal: ");
    if (at == std::string::npos) return {};
    return fs::path(err.substr(at + 9, err.find('\n', at) - at - 9));
}

// The journals --journals --format json lists, by file.
std::map<std::string, QJsonObject> listedJson(const std::string& out) {
    std::map<std::string, QJsonObject> listed;
    for (const auto& item : QJsonDocument::fromJson(QByteArray::fromStdString(out))["journals"].toArray())
        listed[item.toObject()["file"].toString().toStdString()] = item.toObject();
    return listed;
}

class JournalTest : public ::testing::Test {
protected:
    JournalTest() {
        fs::remove_all(base);
        fillDriftedStock(database);
    }
    ~JournalTest() override { fs::remove_all(base); }

    BatchResult batch(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--connections", database.definitionFile().string(),
                                           "--journal-dir", folder.string()});
        return runBatch(arguments);
    }

    const fs::path base = fs::temp_directory_path() /
                          ("vornel-journal-test-" + std::to_string(::getpid()));
    const fs::path folder = base / "data" / "journal";
    TestDatabase database{"journal"};
};

TEST_F(JournalTest, RunRecordsExactlyTheValuesItChangedAndUndoPutsThemBack) {
    // Scrap lines without a product and without a key: both copies are deleted and come back.
    database.exec("INSERT INTO VOID_SUB VALUES (NULL, 'A01', 9, '2024/04/09')");
    for (const std::string product : {"", "茶包"}) {
        SCOPED_TRACE(product.empty() ? "every product" : "one product");
        const Quantities drifted = quantities(database);
        const auto driftedRows = balances(database);

        BatchResult run = batch(product.empty() ? std::vector<std::string>{"correct"}
                                                : std::vector<std::string>{"correct", product});
        ASSERT_EQ(run.status, 0) << run.err;
        const fs::path file = journalNamed(run.err);
        ASSERT_TRUE(fs::exists(file)) << run.err;
        EXPECT_EQ(file.parent_path(), folder);

        const Quantities corrected = quantities(database);
        recount::Journal journal = recount::readJournal(file);
        EXPECT_FALSE(journal.entries.empty());
        EXPECT_EQ(changed(journal), changed(drifted, corrected));
        EXPECT_TRUE(journal.header.completed);
        EXPECT_FALSE(journal.header.ended.empty());
        EXPECT_EQ(journal.header.frontEnd, "vornel-batch");
        EXPECT_EQ(journal.header.mode, product.empty() ? "all products" : "one product");
        EXPECT_EQ(journal.header.product, product);
        EXPECT_EQ(journal.header.database, database.databaseName());

        // Owner-only, no password, ids as UTF-8 text.
        struct stat folderStat {}, fileStat {};
        ASSERT_EQ(::stat(folder.c_str(), &folderStat), 0);
        EXPECT_EQ(folderStat.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(file.c_str(), &fileStat), 0);
        EXPECT_EQ(fileStat.st_mode & 0077, 0u);
        const std::string text = readFile(file);
        // The test password may be part of the test database's path, which the header names
        // as the definition does and as the server does.
        std::string withoutPath = text;
        const std::string path = database.databaseName().substr(database.databaseName().find(':') + 1);
        for (size_t at; (at = withoutPath.find(path)) != std::string::npos;) withoutPath.erase(at, path.size());
        EXPECT_EQ(withoutPath.find(testPassword()), std::string::npos);
        EXPECT_THAT(text, HasSubstr("\n# database identity: created "));
        EXPECT_THAT(text, HasSubstr("\nSTORE_QTY,茶包,A"));

        BatchResult list = batch({"--journals"});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_THAT(list.out, HasSubstr(file.string()));
        // Values changed, and the scrap lines deleted apart, as the summary line counts them.
        size_t scrapLines = 0;
        for (const auto& e : journal.entries) scrapLines += e.wholeRow();
        const std::string counts = " " + std::to_string(journal.entries.size() - scrapLines) + "  " +
                                   (scrapLines ? std::to_string(scrapLines) + " deleted" : "0");
        EXPECT_THAT(run.err, HasSubstr(" " + std::to_string(journal.entries.size() - scrapLines) + " values changed"));
        EXPECT_THAT(list.out, ::testing::ContainsRegex(counts + " +yes "));

        BatchResult check = batch({"--undo", file.string(), "--check"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(quantities(database), corrected);

        BatchResult undo = batch({"--undo", file.string()});
        EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
        EXPECT_EQ(balances(database), driftedRows);

        // The undo has a journal of its own, and undoing it corrects again.
        const fs::path undoFile = journalNamed(undo.err);
        ASSERT_TRUE(fs::exists(undoFile)) << undo.err;
        EXPECT_EQ(changed(recount::readJournal(undoFile)), changed(corrected, drifted));
        BatchResult redo = batch({"--undo", undoFile.string()});
        EXPECT_EQ(redo.status, 0) << redo.out << redo.err;
        EXPECT_EQ(quantities(database), corrected);
        // Back to the drifted store for the next mode.
        ASSERT_EQ(batch({"--undo", journalNamed(redo.err).string()}).status, 0);

        // The undos' long modes and the wide characters of a product do not push the file
        // column out of line on a terminal.
        const std::vector<std::string> listed = lines(batch({"--journals"}).out);
        ASSERT_GT(listed.size(), 3u);
        const size_t fileColumn = listed.front().find("file");
        for (size_t i = 1; i < listed.size(); ++i)
            EXPECT_EQ(batch::displayWidth(listed[i].substr(0, listed[i].rfind(folder.string()))), fileColumn)
                << listed[i];
    }
}

TEST_F(JournalTest, UndoLeavesAValueThatMovedSinceAndRestoresTheRest) {
    const Quantities drifted = quantities(database);
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = journalNamed(run.err);

    support::Till till(database.definitionFile());
    till.sell("T100", "A01", 2);
    const Quantities posted = quantities(database);

    // Named as --journals lists it, the journal is found in the journal folder; a name
    // found nowhere says why.
    BatchResult check = batch({"--undo", file.filename().string(), "--check"});
    EXPECT_EQ(check.status, 3) << check.out << check.err;
    EXPECT_THAT(check.out, HasSubstr("would skip: 'T100' STORE_QTY 'A01' NOW_QTY"));
    EXPECT_EQ(quantities(database), posted);
    BatchResult missing = batch({"--undo", "vornel-20990101-000000000-1.csv", "--check"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("vornel-20990101-000000000-1.csv: No such file or directory"));

    BatchResult undo = batch({"--undo", file.string()});
    EXPECT_EQ(undo.status, 3) << undo.out << undo.err;
    EXPECT_THAT(undo.out, HasSubstr("skipped: 'T100' STORE_QTY 'A01' NOW_QTY"));
    EXPECT_THAT(undo.out, HasSubstr("skipped: 'T100' PRODUCT NOW_QTY"));
    EXPECT_THAT(undo.err, HasSubstr(", 2 skipped"));

    const Quantities undone = quantities(database);
    for (const auto& [cell, value] : drifted) {
        if (cell == "T100,STORE_QTY,A01,NOW_QTY" || cell == "T100,PRODUCT,,NOW_QTY")
            EXPECT_EQ(undone.at(cell), posted.at(cell)) << cell;
        else
            EXPECT_EQ(undone.at(cell), value) << cell;
    }
}

// Balance rows have no unique key: a write that meets two rows journals both.
TEST_F(JournalTest, SecondBalanceRowOfAPairIsJournaledAndRestoredToo) {
    database.exec("INSERT INTO STORE_QTY VALUES ('茶包', 'A01', 1.5, 1.5, 0)");
    const auto driftedRows = balances(database);
    BatchResult run = batch({"correct", "茶包"});
    ASSERT_EQ(run.status, 0) << run.err;
    recount::Journal journal = recount::readJournal(journalNamed(run.err));
    int pairWrites = 0;
    for (const auto& e : journal.entries)
        if (e.table == "STORE_QTY" && e.column == "NOW_QTY" && e.warehouse == "A01") {
            ++pairWrites;
            // The second row adds its opening balance to the total.
            EXPECT_EQ(e.before, "1.5");
            EXPECT_EQ(e.written, "2.5");
        }
    EXPECT_EQ(pairWrites, 2);
    BatchResult check = batch({"--undo", journalNamed(run.err).string(), "--check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    BatchResult undo = batch({"--undo", journalNamed(run.err).string()});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(balances(database), driftedRows);
}

// Ids real stores hold: a balance row of a line saved without a product, ids of blanks
// and with trailing blanks, separators and line breaks, the longest id, Big5 bytes with
// no Unicode form. Each is corrected, journaled, read back and undone like any other.
TEST_F(JournalTest, OddIdsAreCorrectedJournaledAndUndone) {
    const std::string noUnicode = std::string("N\x81\x40X", 4);
    const std::string longest = db::big5FromUtf8("品品品品品品品品品品品品品品品品品品品品");
    struct OddRow {
        std::string product, warehouse;
        const char* opening;
        const char* received;
        std::string corrected; // NOW_QTY as the documents give it
    };
    const std::vector<OddRow> odd = {
        {"", "A01", "1", "5", "6"},
        {"   ", "A02", "2", "1", "3"},
        {"T01 ", "A01", "0", "7", "7"},
        {"P4", "A01 ", "0", "0", "0"},
        {"Q\"1,\r\n2", "A02", "0", "2", "2"},
        {noUnicode, "A01", "0", "3", "3"},
        {longest, "A02", "0", "4", "4"},
    };
    db::SqlConnection& fixture = database.connection();
    fixture.execute("INSERT INTO PRODUCT VALUES ('', NULL, 'Y', 'N', 0, 99, 0, 0)");
    fixture.execute("INSERT INTO PRODUCT VALUES ('P4', 'Pad', 'Y', 'N', 0, 9, 0, 0)");
    for (const OddRow& r : odd) {
        fixture.execute("INSERT INTO STORE_QTY VALUES (?, ?, ?, 12.164, 0)", {r.product, r.warehouse, r.opening});
        // The document names the product without its trailing blanks, as the server compares.
        fixture.execute("INSERT INTO INSTORAGE_SUB VALUES (?, ?, ?, 0, '2024/02/01')",
                        {r.product == "T01 " ? "T01" : r.product, r.warehouse.substr(0, 3), r.received});
    }
    const auto driftedRows = balances(database);
    const Quantities drifted = quantities(database);

    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("values changed"));
    for (const OddRow& r : odd) {
        const db::ResultSet now = fixture.execute("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = ?",
                                                  {r.product, r.warehouse});
        ASSERT_EQ(now.rowCount(), 1u) << db::utf8FromBig5(r.product);
        EXPECT_EQ(now.at(0, 0), r.corrected) << db::utf8FromBig5(r.product);
    }
    EXPECT_EQ(batch({"--check"}).status, 0) << "the correction left drift";

    const fs::path file = journalNamed(run.err);
    recount::Journal journal = recount::readJournal(file);
    EXPECT_EQ(changed(journal), changed(drifted, quantities(database)));
    std::set<std::pair<std::string, std::string>> journaled;
    for (const auto& e : journal.entries)
        if (e.table == "STORE_QTY" && e.column == "NOW_QTY") journaled.emplace(e.product, e.warehouse);
    for (const OddRow& r : odd)
        if (r.corrected != "12.164") EXPECT_TRUE(journaled.count({r.product, r.warehouse})) << db::utf8FromBig5(r.product);
    EXPECT_THAT(readFile(file), HasSubstr("\nSTORE_QTY,\"\",A01,NOW_QTY,12.164,6,"));
    EXPECT_THAT(readFile(file), HasSubstr("\nPRODUCT,\"\",,NOW_QTY,99,9,"));

    BatchResult check = batch({"--undo", file.string(), "--check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_THAT(check.out, HasSubstr("would restore: '' STORE_QTY 'A01' NOW_QTY"));
    EXPECT_THAT(check.out, HasSubstr("would restore: 'P4' STORE_QTY 'A01 ' NOW_QTY"));

    BatchResult undo = batch({"--undo", file.string()});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(balances(database), driftedRows);
}

// Whoever may write a journal may make an undo write what it says: a journal that another
// user owns or others may write, or with a row no run could have written, is refused
// before anything is written.
TEST_F(JournalTest, UndoRefusesAJournalItCannotTrust) {
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = journalNamed(run.err);
    const std::string text = readFile(file);
    const auto corrected = balances(database);
    const std::string p2 = database.value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'T300' AND STOCK_ID = 'A01'");
    // Each forged row's "written" is what the column holds: it would be applied.
    const std::string forged = "STORE_QTY,T300,A01,NOW_QTY,";
    struct Case {
        const char* name;
        std::string text;
        mode_t mode;
        bool otherOwner;
        std::string message;
        bool rootUndoes = false; // another user's journal, undone by root
    };
    const std::vector<Case> cases = {
        {"others may write it", text, 0666, false, "others may write it"},
        {"another user's", text, 0600, true, "belongs to another user"},
        {"neither root's nor the service user's, undone by root", text, 0600, true,
         "belongs to another user (uid 1), neither root nor the service user vornel", true},
        {"plus sign", text + forged + "+5," + p2 + ",t,,,99\n", 0600, false, "is not a number as a run writes it"},
        {"beyond the column's scale", text + forged + "1.0005," + p2 + ",t,,,99\n", 0600, false,
         "has 4 decimals where STORE_QTY.NOW_QTY keeps 3"},
        {"newer version", std::regex_replace(text, std::regex("# version: [^\n]*"), "# version: 99.0"), 0600, false,
         "newer than this one"},
        {"an id no store holds", text + "STORE_QTY," + std::string(4096, 'x') + ",A01,NOW_QTY,1," + p2 + ",t,,,99\n",
         0600, false, "longer than any id a store holds"},
        {"an id longer than its column", text + "STORE_QTY," + std::string(41, 'x') + ",A01,NOW_QTY,1," + p2 + ",t,,,99\n",
         0600, false, "the PROD_ID of 41 bytes is longer than the 40 that STORE_QTY.PROD_ID holds"},
    };
    const fs::path copy = base / "forged.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) continue; // only root gives a file away
        fs::remove(copy);
        std::ofstream(copy, std::ios::binary) << c.text;
        ASSERT_EQ(::chmod(copy.c_str(), c.mode), 0);
        BatchResult undo;
        if (c.rootUndoes) {
            ASSERT_EQ(::chown(copy.c_str(), 1, 1), 0);
            undo = batch({"--undo", copy.string()});
        } else if (c.otherOwner) {
            // Another user's journal, undone by nobody (root undoes a service user's).
            ASSERT_EQ(::chown(copy.c_str(), 1, 1), 0);
            ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
            support::ProcessOptions asNobody;
            asNobody.environment["VORNEL_CONNECTIONS"] = std::nullopt;
            support::ProcessResult run = support::runProcess(
                "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", VORNEL_BATCH, "--undo", copy.string(),
                            "--connections", database.definitionFile().string()},
                asNobody);
            undo = {run.exitStatus, run.output, run.errors};
        } else {
            undo = batch({"--undo", copy.string()});
        }
        EXPECT_EQ(undo.status, 1) << undo.out << undo.err;
        EXPECT_THAT(undo.err, HasSubstr(c.message));
        EXPECT_EQ(balances(database), corrected);
    }
    // A FIFO by a journal's name is never opened, forced or not, nor listed.
    const fs::path fifo = folder / "vornel-20990101-000000000-1.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BatchResult blocked = batch({"--undo", fifo.string(), "--force-journal-owner"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_THAT(blocked.err, HasSubstr("is not a regular file"));
    EXPECT_EQ(batch({"--journals"}).status, 0);
    fs::remove(fifo);
    // Named, the owner's rule can be passed over.
    fs::remove(copy);
    std::ofstream(copy, std::ios::binary) << text;
    ASSERT_EQ(::chmod(copy.c_str(), 0666), 0);
    BatchResult forced = batch({"--undo", copy.string(), "--check", "--force-journal-owner"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_THAT(forced.err, HasSubstr("read all the same (--force-journal-owner)"));
}

// Two balance rows of one product in one warehouse (ids that differ by a trailing blank
// are one id to the server): the check says so apart from drift, and the correction of
// every product refuses before it writes anything, naming them.
TEST_F(JournalTest, DuplicateBalanceRowsAreFoundBeforeAnythingIsWritten) {
    database.exec("INSERT INTO STORE_QTY VALUES ('T300', 'A01 ', 0, 5, 1)");
    const auto before = balances(database);
    BatchResult check = batch({"--check"});
    EXPECT_EQ(check.status, 6) << check.err;
    EXPECT_THAT(check.err, HasSubstr("product 'T300' has 2 balance rows in warehouse 'A01"));
    BatchResult run = batch({"correct"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("('T300' in 'A01"));
    EXPECT_THAT(run.err, HasSubstr("2 rows); nothing was changed"));
    EXPECT_EQ(balances(database), before);
    // One product sums every row of its own: it still runs.
    EXPECT_EQ(batch({"correct", "T300"}).status, 0);
}

TEST_F(JournalTest, FailedRunLeavesTheValuesItCommittedMarkedIncomplete) {
    // A lending line without a quantity stops the lent pass after the scrap clean-up.
    database.exec("INSERT INTO LEND_SUB VALUES ('T300', 'A01', NULL, '2024/03/02')");
    const Quantities drifted = quantities(database);
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("conversion error"));
    const fs::path file = journalNamed(run.err);
    ASSERT_TRUE(fs::exists(file)) << run.err;

    recount::Journal journal = recount::readJournal(file);
    EXPECT_FALSE(journal.header.completed);
    EXPECT_TRUE(journal.header.ended.empty());
    EXPECT_FALSE(journal.entries.empty());
    EXPECT_EQ(changed(journal), changed(drifted, quantities(database)));
}

// The journal's file may grow by a few rows only (a full disk): the run stops before the
// group it cannot journal commits, and an undo of what it left brings every value back.
TEST_F(JournalTest, JournalThatCannotBeWrittenStopsTheRunBeforeItsGroupCommits) {
    for (int kilobytes : {1, 2}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB");
        const auto driftedRows = balances(database);
        support::ProcessOptions limited;
        limited.environment["VORNEL_CONNECTIONS"] = std::nullopt;
        support::ProcessResult run = support::runProcess(
            "bash",
            {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(kilobytes) + "; exec \"$0\" \"$@\"", VORNEL_BATCH,
             "correct", "--connections", database.definitionFile().string(), "--journal-dir", folder.string()},
            limited);
        ASSERT_EQ(run.exitStatus, 1) << run.errors;
        EXPECT_THAT(run.errors, HasSubstr("cannot write the journal"));
        const fs::path file = journalNamed(run.errors);
        ASSERT_TRUE(fs::exists(file)) << run.errors;
        EXPECT_NE(balances(database), driftedRows) << "the run changed nothing before the journal filled";

        BatchResult undo = batch({"--undo", file.string()});
        EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
        EXPECT_EQ(balances(database), driftedRows);
    }
}

// Under a unit without HOME the default folder would be relative to the working folder:
// the run refuses before writing, and a named folder is still taken.
TEST_F(JournalTest, RunWithoutAHomeRefusesToGuessTheJournalFolder) {
    const auto driftedRows = balances(database);
    const fs::path start = fs::temp_directory_path() / ("vornel-no-home-" + std::to_string(getpid()));
    fs::create_directories(start);
    for (const std::optional<std::string>& home : std::vector<std::optional<std::string>>{std::nullopt, "relative"}) {
        SCOPED_TRACE(home.value_or("(no HOME)"));
        support::ProcessOptions options;
        options.environment = {{"VORNEL_CONNECTIONS", std::nullopt}, {"VORNEL_JOURNAL_DIR", std::nullopt},
                               {"XDG_DATA_HOME", std::nullopt}, {"HOME", home}};
        support::ProcessResult run = support::runProcess(
            "bash",
            {"-c", "cd \"$0\" && exec \"$@\"", start.string(), VORNEL_BATCH,
             "correct", "--connections", database.definitionFile().string()},
            options);
        EXPECT_EQ(run.exitStatus, 1) << run.errors;
        EXPECT_THAT(run.errors, HasSubstr("no journal folder: neither XDG_DATA_HOME nor HOME"));
        EXPECT_EQ(balances(database), driftedRows);
        EXPECT_FALSE(fs::exists(start / ".local"));
    }
    fs::remove_all(start);
}

TEST_F(JournalTest, UndoRefusesAJournalOfAnotherDatabaseUnlessForced) {
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = journalNamed(run.err);

    // Another store, reached through a definition of the same text but another file.
    TestDatabase other{"journal-other"};
    fillDriftedStock(other);
    const auto otherRows = balances(other);
    auto onOther = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--connections", other.definitionFile().string(),
                                           "--journal-dir", folder.string()});
        return runBatch(arguments);
    };
    for (bool check : {true, false}) {
        BatchResult refused = onOther(check ? std::vector<std::string>{"--undo", file.string(), "--check"}
                                            : std::vector<std::string>{"--undo", file.string()});
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        EXPECT_THAT(refused.err, HasSubstr("the journal was made on another database (" + database.databaseName()));
        EXPECT_THAT(refused.err, HasSubstr(other.databaseName()));
        EXPECT_EQ(balances(other), otherRows);
    }
    BatchResult forced = onOther({"--undo", file.string(), "--force-database"});
    EXPECT_NE(forced.status, 1) << forced.out << forced.err;
    EXPECT_THAT(forced.err, HasSubstr("warning: the journal was made on another database"));
}

// A group written ahead whose commit never came: its values are still as before, which an
// undo tells apart from a value that moved since.
TEST_F(JournalTest, GroupThatNeverCommittedIsLeftAsBeforeNotSkipped) {
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = journalNamed(run.err);
    const std::string p2 = database.value("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'T300' AND STOCK_ID = 'A01'");
    std::ofstream(file, std::ios::app) << "STORE_QTY,T300,A01,NOW_QTY," << p2 << ",999,t,,,999\n";
    const auto corrected = balances(database);

    BatchResult undo = batch({"--undo", file.string()});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_THAT(undo.err, HasSubstr("1 value of the journal was written ahead of a commit that is not marked"));
    EXPECT_THAT(undo.out, HasSubstr("left: 'T300' STORE_QTY 'A01' NOW_QTY: it holds " + p2 + " as before the run already"));
    EXPECT_THAT(undo.err, HasSubstr(", 0 skipped, 1 as before already"));
    EXPECT_NE(balances(database), corrected);
}

TEST_F(JournalTest, UndoIsRefusedWhileACorrectionRuns) {
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto corrected = balances(database);
    {
        db::SqlConnection other(database.definitionFile());
        recount::CorrectionClaim correction(other);
        BatchResult undo = batch({"--undo", journalNamed(run.err).string()});
        EXPECT_EQ(undo.status, 1) << undo.out << undo.err;
        EXPECT_THAT(undo.err, HasSubstr("Another correction is running on this database"));
        EXPECT_EQ(balances(database), corrected);
    }
    EXPECT_EQ(batch({"--undo", journalNamed(run.err).string()}).status, 0);
}

TEST_F(JournalTest, JournalsPastTheRetentionAreRemovedWhenARunStarts) {
    fs::create_directories(folder);
    const auto now = fs::file_time_type::clock::now();
    auto journalAged = [&](const std::string& name, int days) {
        fs::path file = folder / name;
        std::ofstream(file) << "# Vornel change journal\n";
        fs::last_write_time(file, now - std::chrono::hours(24) * days);
        return file;
    };
    const fs::path old = journalAged("vornel-20200101-000000000-1.csv", 91);
    const fs::path recent = journalAged("vornel-20200101-000000000-2.csv", 89);
    const fs::path other = journalAged("notes.csv", 400);

    ASSERT_EQ(batch({"correct"}).status, 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(other));
}

} // namespace

namespace {

// Scrap lines deleted are no values changed: the summary line, --journals (text and JSON)
// and the undo give one count of values and the scrap lines apart, and each value the run
// changed is counted once.
TEST_F(JournalTest, ValuesChangedAreCountedAlikeBySummaryListAndUndo) {
    database.exec("INSERT INTO VOID_SUB VALUES (NULL, 'A02', 2, '2024/01/03')");
    database.exec("INSERT INTO VOID_SUB VALUES (NULL, 'A01', 9, '2024/04/09')");
    const Quantities drifted = quantities(database);
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t values = changed(drifted, quantities(database)).size();
    const std::string counted = std::to_string(values);
    EXPECT_THAT(run.err, HasSubstr("summary: " + counted + " values changed ("));
    EXPECT_THAT(run.err, HasSubstr(", 3 scrap lines deleted, "));
    const std::string file = journalNamed(run.err).string();

    BatchResult text = batch({"--journals"});
    EXPECT_THAT(text.out, ContainsRegex("  " + counted + "  3 deleted +yes +" + file));
    auto listed = listedJson(batch({"--journals", "--format", "json"}).out);
    EXPECT_EQ(listed[file]["values_changed"].toInt(), int(values));
    EXPECT_EQ(listed[file]["scrap_lines_deleted"].toInt(), 3);

    BatchResult check = batch({"undo", file, "--check"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_THAT(check.err, HasSubstr("summary: " + counted + " values to restore, 0 to skip, 3 scrap lines to put back, "));
    BatchResult undo = batch({"undo", file});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_THAT(undo.err, HasSubstr("summary: " + counted + " values restored, 0 skipped, 3 scrap lines put back, "));
    EXPECT_EQ(quantities(database), drifted);

    // The undo's own journal counts the same values, and the scrap lines it put back.
    const std::string undoFile = journalNamed(undo.err).string();
    listed = listedJson(batch({"--journals", "--format", "json"}).out);
    EXPECT_EQ(listed[undoFile]["values_changed"].toInt(), int(values));
    EXPECT_EQ(listed[undoFile]["scrap_lines_put_back"].toInt(), 3);
    BatchResult redo = batch({"undo", undoFile});
    EXPECT_THAT(redo.err, HasSubstr("summary: " + counted + " values restored, 0 skipped, 3 scrap lines deleted again, "));
}

// A chain's stores, corrected by the fleet and one by one: each journal is named by its
// store and says its store and database; --journals --store lists one store's, and
// `undo last` finds the last correction of the store meant, never an undo's journal,
// and leaves the other store alone.
class StoreJournalTest : public ::testing::Test {
protected:
    StoreJournalTest() {
        fs::remove_all(base);
        fs::create_directories(base / "stores");
        for (TestDatabase* store : {&north, &south}) fillDriftedStock(*store);
        fs::copy_file(north.definitionFile(), base / "stores" / "north.ini");
        fs::copy_file(south.definitionFile(), base / "stores" / "south-2.ini");
        for (const auto& entry : fs::directory_iterator(base / "stores"))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
    }
    ~StoreJournalTest() override { fs::remove_all(base); }

    BatchResult batch(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--journal-dir", journals.string()});
        return runBatch(arguments);
    }

    const fs::path base = fs::temp_directory_path() / ("vornel-store-journal-test-" + std::to_string(::getpid()));
    const fs::path journals = base / "journals";
    TestDatabase north{"north"};
    TestDatabase south{"south"};
};

TEST_F(StoreJournalTest, LastCorrectionOfAStoreIsFoundListedAndUndone) {
    const auto northDrifted = balances(north), southDrifted = balances(south);
    BatchResult fleet = batch({"fleet", (base / "stores").string()});
    ASSERT_EQ(fleet.status, 0) << fleet.out << fleet.err;
    // The default definition names no store: the database's file does.
    BatchResult single = batch({"correct", "--connections", north.definitionFile().string()});
    ASSERT_EQ(single.status, 0) << single.err;
    const auto northCorrected = balances(north), southCorrected = balances(south);

    std::map<std::string, std::vector<fs::path>> byStore;
    for (const fs::path& file : recount::journalFiles(journals)) {
        const recount::JournalHeader header = recount::readJournalHeader(file);
        EXPECT_EQ(recount::journalName(file)->store, header.store);
        EXPECT_EQ(header.database, (header.store == "north" ? north : south).databaseName()) << file;
        byStore[header.store].push_back(file);
    }
    ASSERT_EQ(byStore["north"].size(), 2u);
    ASSERT_EQ(byStore["south-2"].size(), 1u);
    EXPECT_EQ(byStore.size(), 2u);
    const std::string southJournal = byStore["south-2"].front().string();

    BatchResult listed = batch({"journals", "--store", "south-2"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(lines(listed.out).size(), 2u) << listed.out;
    EXPECT_THAT(listed.out, HasSubstr("  south-2  " + south.databaseName() + "  all products  "));
    const auto json = listedJson(batch({"journals", "--store", "north", "--format", "json"}).out);
    ASSERT_EQ(json.size(), 2u);
    for (const auto& [file, journal] : json) {
        EXPECT_EQ(journal["store"].toString(), "north");
        EXPECT_EQ(journal["database"].toString().toStdString(), north.databaseName());
    }

    // The store named, or the definition's: what it would restore, then the undo.
    BatchResult check = batch({"undo", "last", "--store", "south-2", "--check", "--connections",
                               south.definitionFile().string()});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_THAT(check.err, HasSubstr("the last correction of store south-2: " + southJournal + "\n"));
    EXPECT_THAT(check.out, HasSubstr("would restore: 'T100' STORE_QTY 'A01' NOW_QTY"));
    EXPECT_EQ(balances(south), southCorrected);
    BatchResult undo = batch({"--undo", "last", "--connections", (base / "stores" / "south-2.ini").string()});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_THAT(undo.err, HasSubstr("the last correction of store south-2: " + southJournal + "\n"));
    EXPECT_EQ(balances(south), southDrifted);
    EXPECT_EQ(balances(north), northCorrected);

    // The undo's own journal is the store's newest, but no correction's.
    const auto afterUndo = listedJson(batch({"journals", "--store", "south-2", "--format", "json"}).out);
    EXPECT_EQ(afterUndo.size(), 2u);
    BatchResult again = batch({"undo", "last", "--store", "south-2", "--check", "--connections",
                               south.definitionFile().string()});
    EXPECT_THAT(again.err, HasSubstr("the last correction of store south-2: " + southJournal + "\n"));

    // A definition whose stem is no store name: its database's file names the store.
    fs::copy_file(north.definitionFile(), base / "stores" / "my shop.ini");
    fs::permissions(base / "stores" / "my shop.ini", fs::perms::owner_read | fs::perms::owner_write);
    BatchResult byDatabase = batch({"undo", "last", "--check", "--connections", (base / "stores" / "my shop.ini").string()});
    EXPECT_THAT(byDatabase.err, HasSubstr("the last correction of store north: " + byStore["north"].front().string()));

    BatchResult none = batch({"undo", "last", "--store", "east"});
    EXPECT_EQ(none.status, 2) << none.err;
    EXPECT_THAT(none.err, HasSubstr("no journal of a correction of store east in " + journals.string()));
    EXPECT_THAT(none.err, HasSubstr("nothing was written"));
    EXPECT_EQ(balances(north), northCorrected);
    EXPECT_EQ(balances(south), southDrifted);
    EXPECT_NE(northDrifted, northCorrected);
}

// Journals of earlier versions have no store in their name or header: listed, read and
// undone by name as before; `undo last` passes them over and says so. A header's store
// is the file's text: shown escaped.
TEST_F(JournalTest, OlderJournalsWithoutAStoreStillListAndUndo) {
    const auto drifted = balances(database);
    BatchResult run = batch({"correct"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path written = journalNamed(run.err);
    EXPECT_EQ(recount::journalName(written)->store, "journal");
    std::string text = readFile(written);
    text = std::regex_replace(text, std::regex("# store: journal\n"), "");
    const fs::path older = folder / ("vornel-" + recount::journalName(written)->started + ".csv");
    std::ofstream(older, std::ios::binary) << text;
    ASSERT_EQ(::chmod(older.c_str(), 0600), 0);
    fs::remove(written);
    const fs::path forged = folder / "vornel-x-20200101-000000000-1.csv";
    std::ofstream(forged, std::ios::binary) << std::regex_replace(text, std::regex("# database: "),
                                                                  "# store: e\x1b[2Jvil\n# database: ");

    BatchResult listed = batch({"--journals"});
    EXPECT_THAT(listed.out, HasSubstr(older.string()));
    EXPECT_THAT(listed.out, HasSubstr("e\\x1b[2Jvil"));
    EXPECT_THAT(listed.out, Not(HasSubstr("\x1b")));
    const auto json = listedJson(batch({"--journals", "--format", "json"}).out);
    EXPECT_TRUE(json.at(older.string())["store"].isNull());
    EXPECT_TRUE(json.at(older.string())["readable"].toBool());
    fs::remove(forged);

    BatchResult last = batch({"undo", "last"});
    EXPECT_EQ(last.status, 2) << last.err;
    EXPECT_THAT(last.err, HasSubstr("no journal of a correction of store journal in " + folder.string() +
                                    " (passed over 1 journal without a store"));
    BatchResult undo = batch({"undo", older.filename().string()});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(balances(database), drifted);
}

// The journal folder, as every command takes it: --journal-dir, else VORNEL_JOURNAL_DIR
// (the units set it), else the user's own; a named folder is listed alone.
TEST(JournalFolderTest, OptionOverSettingOverTheUsersOwn) {
    const fs::path base = fs::temp_directory_path() / ("vornel-journal-folders-" + std::to_string(getpid()));
    const fs::path option = base / "option", setting = base / "setting", data = base / "data";
    for (const fs::path& folder : {option, setting, data / "vornel" / "journal"}) fs::create_directories(folder);
    struct Case {
        const char* name;
        std::optional<std::string> setting; // VORNEL_JOURNAL_DIR
        bool giveOption;
        fs::path listed;
    };
    for (const Case& c : {Case{"option over the setting", setting.string(), true, option},
                          Case{"the setting", setting.string(), false, setting},
                          Case{"an empty setting names none", std::string(), false, data / "vornel" / "journal"},
                          Case{"the user's own", std::nullopt, false, data / "vornel" / "journal"}}) {
        SCOPED_TRACE(c.name);
        support::ProcessOptions options;
        options.environment = {{"VORNEL_JOURNAL_DIR", c.setting}, {"XDG_DATA_HOME", data.string()}};
        std::vector<std::string> arguments{"--journals", "--format", "json"};
        if (c.giveOption) arguments.insert(arguments.end(), {"--journal-dir", option.string()});
        const support::ProcessResult run = support::runProcess(VORNEL_BATCH, arguments, options);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        const QJsonArray folders =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object()["folders"].toArray();
        ASSERT_GE(folders.size(), 1) << run.output;
        EXPECT_EQ(folders[0].toString().toStdString(), c.listed.string());
        // Only the user's own folder is listed with the units' one beside it.
        if (c.giveOption || (c.setting && !c.setting->empty())) EXPECT_EQ(folders.size(), 1) << run.output;
    }
    fs::remove_all(base);
}

} // namespace
