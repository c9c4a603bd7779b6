#include "db/Database.h"
#include "db/DbError.h"
#include "recount/journal/Journal.h"
#include "recount/run/BalanceWriter.h"
#include "tests/support/TestDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace vornel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const recount::BalanceUpdate kAdd{recount::kProductTotals, {recount::column::kNowQty},
                                  "NOW_QTY = COALESCE(NOW_QTY, 0) + ?", "PROD_ID = ?", {"NOW_QTY", "PROD_ID"}};

// Five added to P2's total, then to P1's, as one group.
void addFiveToBoth(db::Database& database, recount::JournalWriter* journal) {
    recount::BalanceWriter writer(database);
    writer.journalInto(journal);
    writer.add(kAdd, {"5", "P2"}, "product 'P2'");
    writer.add(kAdd, {"5", "P1"}, "product 'P1'");
    writer.flush();
}

// A till that keeps P1's row busy: one posting after another, each holding the row for
// `hold`, `gap` apart, until told to stop.
class BusyTill {
public:
    BusyTill(const fs::path& definition, std::chrono::milliseconds hold, std::chrono::milliseconds gap)
        : thread_([this, definition, hold, gap] {
              db::SqlConnection till(definition);
              while (!stop_) {
                  bool posted = false;
                  try {
                      till.transaction([&](const db::SqlConnection::QueryFn& query) {
                          query("UPDATE PRODUCT SET NOW_QTY = NOW_QTY - 1 WHERE PROD_ID = 'P1'", {});
                          posted = true;
                          held_ = true;
                          std::this_thread::sleep_for(hold);
                      });
                  } catch (const db::DbError& e) {
                      // The write under test got the row first: the till posts again.
                      if (!e.isConcurrencyConflict()) throw;
                      posted = false;
                  }
                  if (posted) ++postings_;
                  std::this_thread::sleep_for(gap);
              }
          }) {
        while (!held_) std::this_thread::sleep_for(1ms);
    }
    ~BusyTill() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int postings() const { return postings_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_{false};
    std::atomic<int> postings_{0};
    std::thread thread_;
};

class BusyRowTest : public ::testing::Test {
protected:
    BusyRowTest() {
        fixture.exec("INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('P1', 100)");
        fixture.exec("INSERT INTO PRODUCT (PROD_ID, NOW_QTY) VALUES ('P2', 100)");
    }
    ~BusyRowTest() override { fs::remove_all(folder); }

    std::string total(const char* product) {
        return fixture.value(std::string("SELECT NOW_QTY FROM PRODUCT WHERE PROD_ID = '") + product + "'");
    }

    test::TestDatabase fixture{"busy-row"};
    db::Database database{fixture.definitionFile()};
    const fs::path folder = fs::temp_directory_path() / ("vornel-busy-row-" + std::to_string(::getpid()));
};

// The group's own retry is spent on the till's row; row by row, and patient, the writes all
// get through, and the till's postings stay.
TEST_F(BusyRowTest, GroupOnARowTillsKeepBusyGetsThroughRowByRow) {
    database.connection().setConflictRetry({1, 1ms, 5ms, 20s});
    recount::JournalWriter journal({folder, "test", 90}, {});
    int postings = 0;
    {
        BusyTill till(fixture.definitionFile(), 20ms, 10ms);
        addFiveToBoth(database, &journal);
        till.stop();
        postings = till.postings();
    }
    EXPECT_EQ(total("P2"), "105");
    EXPECT_EQ(total("P1"), std::to_string(105 - postings));
    recount::JournalReader reader(journal.file());
    EXPECT_EQ(reader.rows() - reader.unmarkedRows(), 2u);
}

// A row held longer than the patience fails the write then, saying so. (Without waiting on
// locks, so that each attempt meets the held row at once.)
TEST_F(BusyRowTest, PatienceSpentFailsSayingHowLongAndHowOften) {
    std::string definition;
    {
        std::ifstream in(fixture.definitionFile());
        definition.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    definition.replace(definition.find("WaitOnLocks=True"), 16, "WaitOnLocks=False");
    const fs::path noWait = fixture.definitionFile().parent_path() / "no-wait.ini";
    std::ofstream(noWait) << definition;
    db::Database impatient(noWait);
    impatient.connection().setConflictRetry({1, 1ms, 5ms, 300ms});
    BusyTill till(fixture.definitionFile(), 2s, 0ms);
    try {
        addFiveToBoth(impatient, nullptr);
        ADD_FAILURE() << "the write should have given up";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConcurrencyConflict()) << e.what();
        EXPECT_THAT(e.what(), ::testing::ContainsRegex("other transactions held the row for [0-9.]+ s, [0-9]+ attempts"));
    }
    EXPECT_EQ(total("P2"), "105") << "the rows before the busy one are written";
}

} // namespace
