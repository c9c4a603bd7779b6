#include "db/Database.h"
#include "recount/journal/Journal.h"
#include "recount/run/BalanceWriter.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace vornel;
namespace fs = std::filesystem;

namespace {

// A write whose parameters do not come in the order of the table's key: the rows
// journaled must be those the write picks, by the WHERE part's own parameters, with each
// value before and after.
struct WriteCase {
    const char* name;
    const char* set;
    const char* where;
    std::vector<const char*> params; // the column each ? takes its type from
    db::Params values;
    std::vector<std::string> journaled; // "product warehouse before>written", sorted
};

const WriteCase kCases[] = {
    {"KeyInReverseOrder", "NOW_QTY = ?", "STOCK_ID = ? AND PROD_ID = ?", {"NOW_QTY", "STOCK_ID", "PROD_ID"},
     {"7", "W2", "P1"}, {"P1 W2 20>7"}},
    {"SetTakesASubQueryWithItsOwnParameter", "NOW_QTY = (SELECT COUNT(*) FROM STORE_QTY S WHERE S.STOCK_ID = ?)",
     "PROD_ID = ?", {"STOCK_ID", "PROD_ID"}, {"W1", "P1"}, {"P1 W1 10>3", "P1 W2 20>3"}},
    {"ConditionBeforeTheKey", "NOW_QTY = NOW_QTY + ?", "NOW_QTY > ? AND PROD_ID = ?", {"NOW_QTY", "NOW_QTY", "PROD_ID"},
     {"1", "15", "P2"}, {"P2 W1 30>31"}},
    {"EveryRow", "NOW_QTY = NOW_QTY - ?", "", {"NOW_QTY"}, {"1"},
     {"P'3  W1 5>4", "P1 W1 10>9", "P1 W2 20>19", "P2 W1 30>29"}},
    {"BlanksAndQuotesInValues", "NOW_QTY = ?", "PROD_ID = ?", {"NOW_QTY", "PROD_ID"}, {"4", "P'3 "},
     {"P'3  W1 5>4"}},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Sent now on its own, or queued with runs that change nothing and sent as a group.
enum class Path { Alone, Grouped };

class BalanceWriterTest : public ::testing::TestWithParam<std::tuple<WriteCase, Path>> {
protected:
    BalanceWriterTest() {
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'W1', 10)");
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'W2', 20)");
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P2', 'W1', 30)");
        fixture.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P''3 ', 'W1', 5)");
    }
    ~BalanceWriterTest() override { fs::remove_all(folder); }

    test::TestDatabase fixture{"journaled-write"};
    db::Database database{fixture.definitionFile()};
    const fs::path folder = fs::temp_directory_path() / ("vornel-journaled-write-" + std::to_string(::getpid()));
};

TEST_P(BalanceWriterTest, JournalsExactlyTheValuesTheWriteChanged) {
    const auto& [c, path] = GetParam();
    const recount::BalanceUpdate update{recount::kStoreQty, {recount::column::kNowQty}, c.set, c.where, c.params};
    std::filesystem::path file;
    {
        recount::JournalWriter journal({folder, "test", 90}, {});
        recount::BalanceWriter writer(database);
        writer.journalInto(&journal);
        if (path == Path::Alone) {
            EXPECT_EQ(writer.write(update, c.values), c.journaled.size());
        } else {
            // Between runs whose null values pick no row (when the write picks rows by a
            // key), and in a block filled up with runs that run nothing.
            size_t told = 0;
            const db::Params nothing(c.params.size());
            const bool keyed = *c.where != '\0';
            if (keyed) writer.add(update, nothing, "before");
            writer.add(update, c.values, "the write", [&](const auto& changed) { told = changed.size(); });
            if (keyed) writer.add(update, nothing, "after");
            writer.flush();
            EXPECT_EQ(told, c.journaled.size());
        }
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
    std::sort(journaled.begin(), journaled.end());
    EXPECT_EQ(journaled, c.journaled);
}

INSTANTIATE_TEST_SUITE_P(Writes, BalanceWriterTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Path::Alone, Path::Grouped)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Path::Alone ? "Alone" : "Grouped");
                         });

} // namespace
