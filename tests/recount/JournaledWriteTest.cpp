/*
 * Runs updates on a real test database with a journal attached and compares the journal with the
 * change each update should make. Each case gives the SET and WHERE parts with separate parameter
 * lists, and runs once through journaledWrite and once through journaledRowWrite. Both must
 * journal the same rows with the same values before and after. The journal is then read back from
 * its file, not from the writer.
 */
#include "db/Database.h"
#include "recount/journal/Journal.h"
#include "recount/journal/JournaledWrite.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace vornel;
namespace fs = std::filesystem;

namespace {

// A write whose parameters do not come in the order of the table's key: the rows read
// before and after must be those the write picks, by the WHERE part's own parameters.
struct WriteCase {
    const char* name;
    const char* set;
    db::Params setValues;
    const char* where;
    db::Params whereValues;
    std::vector<std::string> journaled; // "product warehouse before>written", sorted
};

// The starting quantities are P1 W1 10, P1 W2 20 and P2 W1 30. The subquery counts the rows of W1,
// which are two, so both P1 rows become 2. The condition above 15 with product P2 leaves just the
// row with 30.
const WriteCase kCases[] = {
    {"KeyInReverseOrder", "NOW_QTY = ?", {"7"}, "STOCK_ID = ? AND PROD_ID = ?", {"W2", "P1"},
     {"P1 W2 20>7"}},
    {"SetTakesASubQueryWithItsOwnParameter",
     "NOW_QTY = (SELECT COUNT(*) FROM STORE_QTY S WHERE S.STOCK_ID = ?)", {"W1"}, "PROD_ID = ?", {"P1"},
     {"P1 W1 10>2", "P1 W2 20>2"}},
    {"ConditionBeforeTheKey", "NOW_QTY = NOW_QTY + ?", {"1"}, "NOW_QTY > ? AND PROD_ID = ?", {"15", "P2"},
     {"P2 W1 30>31"}},
    {"EveryRow", "NOW_QTY = NOW_QTY - ?", {"1"}, "", {}, {"P1 W1 10>9", "P1 W2 20>19", "P2 W1 30>29"}},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

enum class Path { Locked, SingleRow };

class JournaledWriteTest : public ::testing::TestWithParam<std::tuple<WriteCase, Path>> {
protected:
    JournaledWriteTest() {
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'W1', 10)");
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'W2', 20)");
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P2', 'W1', 30)");
    }
    ~JournaledWriteTest() override { fs::remove_all(folder); }

    test::TestDatabase fixture{"journaled-write"};
    // Declared after the fixture because it opens the fixture's definition file; it is also
    // destroyed first, before the fixture goes.
    db::Database database{fixture.definitionFile()};
    const fs::path folder = fs::temp_directory_path() / ("vornel-journaled-write-" + std::to_string(::getpid()));
};

TEST_P(JournaledWriteTest, JournalsExactlyTheValuesTheWriteChanged) {
    const auto& [c, path] = GetParam();
    const recount::BalanceUpdate update{recount::kStoreQty, {recount::column::kNowQty}, c.set, c.where};
    const recount::UpdateValues values{c.setValues, c.whereValues};
    std::filesystem::path file;
    {
        recount::JournalWriter journal({folder, "test", 90}, {});
        if (path == Path::Locked) recount::journaledWrite(database, &journal, update, values);
        else recount::journaledRowWrite(database, &journal, update, values);
        // Ends the run before the file is read, so the reader sees a completed journal.
        journal.complete();
        file = journal.file();
    }
    std::vector<std::string> journaled;
    recount::JournalReader(file).forEach([&](const recount::JournalRow& row) {
        const recount::JournalEntry& e = row.entry;
        EXPECT_EQ(e.table, "STORE_QTY");
        EXPECT_EQ(e.column, "NOW_QTY");
        journaled.push_back(e.product + " " + e.warehouse + " " + e.before.value_or("null") + ">" +
                            e.written.value_or("null"));
    });
    // The order in which the rows were written is not part of the check, so they are put in the
    // order of the expected list.
    std::sort(journaled.begin(), journaled.end());
    EXPECT_EQ(journaled, c.journaled);
}

INSTANTIATE_TEST_SUITE_P(Writes, JournaledWriteTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Path::Locked, Path::SingleRow)),
                         [](const auto& info) {
                             // Each case runs on both paths, so the path is added to keep the test
                             // names unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Path::Locked ? "Locked" : "SingleRow");
                         });

} // namespace
