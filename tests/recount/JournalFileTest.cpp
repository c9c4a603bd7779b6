#include "db/TextCodec.h"
#include "recount/Journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace vornel;
namespace fs = std::filesystem;

namespace {

struct IdCase {
    const char* name;
    std::string big5; // the id as the database holds it
    std::string utf8; // what a person reads in the journal; empty: not checked
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class JournalIdTest : public ::testing::TestWithParam<IdCase> {
protected:
    ~JournalIdTest() override { fs::remove_all(folder); }
    const fs::path folder = fs::temp_directory_path() / ("vornel-journal-ids-" + std::to_string(::getpid()));
};

// Ids come out as the same text in UTF-8, and come back as the same bytes, also an id
// with a byte pair that has no Unicode form, and ids with the CSV's own separators.
TEST_P(JournalIdTest, IdsReadAsTextAndComeBackAsTheirBytes) {
    const IdCase& c = GetParam();
    fs::path file;
    {
        recount::JournalWriter writer({folder, "test", 90}, {});
        writer.committed(writer.writeAhead({{"STORE_QTY", c.big5, c.big5, "NOW_QTY", std::nullopt, "1.500", "t"}}));
        file = writer.file();
    }
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!c.utf8.empty()) {
        EXPECT_NE(text.find(c.utf8), std::string::npos) << text;
    }

    recount::Journal journal = recount::readJournal(file);
    ASSERT_EQ(journal.entries.size(), 1u);
    const recount::JournalEntry& e = journal.entries[0];
    EXPECT_EQ(e.product, c.big5);
    EXPECT_EQ(e.warehouse, c.big5);
    EXPECT_FALSE(e.before.has_value());
    EXPECT_EQ(e.written, "1.500");
    EXPECT_FALSE(journal.header.completed);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, JournalIdTest,
    ::testing::Values(IdCase{"Ascii", "P1", "STORE_QTY,P1,P1,NOW_QTY,,1.500,t,,,1\n# committed: 1 "},
                      IdCase{"Chinese", db::big5FromUtf8("品A茶"), "STORE_QTY,品A茶,品A茶,NOW_QTY"},
                      IdCase{"NoUnicodeForm", std::string("P\x81\x40X"), ""},
                      IdCase{"Separators", "A,\"B\"", "\"A,\"\"B\"\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JournalHeaderTest, CompletedRunSaysSoWithItsEndTime) {
    const fs::path folder = fs::temp_directory_path() / ("vornel-journal-header-" + std::to_string(::getpid()));
    fs::path file;
    {
        recount::JournalHeader header;
        header.mode = "all products";
        header.database = "127.0.0.1:/db/stock.fdb";
        recount::JournalWriter writer({folder, "window", 90}, header);
        writer.committed(writer.writeAhead({{"PRODUCT", "P1", "", "NOW_QTY", "99.000", "17.000", "t"}}));
        writer.complete();
        file = writer.file();
    }
    recount::Journal journal = recount::readJournal(file);
    EXPECT_TRUE(journal.header.completed);
    EXPECT_FALSE(journal.header.ended.empty());
    EXPECT_EQ(journal.header.frontEnd, "window");
    EXPECT_EQ(journal.header.database, "127.0.0.1:/db/stock.fdb");
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].warehouse, "");
    EXPECT_EQ(journal.entries[0].before, "99.000");
    fs::remove_all(folder);
}

} // namespace
