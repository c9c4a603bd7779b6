/*
 * Checks the journal as a file: what a writer puts in it, and what a reader accepts back. The
 * first tests write a row through JournalWriter, let the writer go out of scope, then read the
 * file with readJournal. The later ones skip the writer and hand JournalReader text composed by
 * hand, so that damaged, cut off and older journals can be tried. Malformed rows are expected to
 * fail in the reader's constructor, with the line number in the message where one is known to the
 * test.
 */
#include "db/TextCodec.h"
#include "recount/journal/Journal.h"

#include <gmock/gmock.h>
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
    // The folder name carries the process id, so test processes running side by side do not remove
    // each other's files.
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
        // The same id goes in as product and as warehouse, so both columns are tested. The missing
        // before value is written as an empty field, as in "STORE_QTY,P1,P1,NOW_QTY,,1.500".
        writer.committed(writer.writeAhead({{"STORE_QTY", c.big5, c.big5, "NOW_QTY", std::nullopt, "1.500", "t"}}));
        file = writer.file();
    }
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cases with an empty utf8 are checked by the round trip alone.
    if (!c.utf8.empty()) {
        EXPECT_NE(text.find(c.utf8), std::string::npos) << text;
    }

    recount::Journal journal = recount::readJournal(file);
    // An ASSERT, because the next line would read past the end of an empty list.
    ASSERT_EQ(journal.entries.size(), 1u);
    const recount::JournalEntry& e = journal.entries[0];
    EXPECT_EQ(e.product, c.big5);
    EXPECT_EQ(e.warehouse, c.big5);
    EXPECT_FALSE(e.before.has_value());
    EXPECT_EQ(e.written, "1.500");
    // complete() was never called, so the journal must read as that of an unfinished run, even
    // though its only group was committed.
    EXPECT_FALSE(journal.header.completed);
}

// Separators shows the quoting: the id A,"B" is written as "A,""B""", with each inner quote
// doubled. Empty ids and ids with blanks at the end are expected in quotes too, which tells an
// empty id from a field left out.
INSTANTIATE_TEST_SUITE_P(
    Ids, JournalIdTest,
    ::testing::Values(IdCase{"Ascii", "P1", "STORE_QTY,P1,P1,NOW_QTY,,1.500,t,,,1\n# committed: 1 "},
                      IdCase{"Chinese", db::big5FromUtf8("品A茶"), "STORE_QTY,品A茶,品A茶,NOW_QTY"},
                      IdCase{"NoUnicodeForm", std::string("P\x81\x40X"), ""},
                      IdCase{"Separators", "A,\"B\"", "\"A,\"\"B\"\"\""},
                      // Ids real stores hold: a line saved without a product, blanks.
                      IdCase{"Empty", "", "STORE_QTY,\"\",\"\",NOW_QTY"},
                      IdCase{"BlanksOnly", "   ", "STORE_QTY,\"   \",\"   \",NOW_QTY"},
                      IdCase{"TrailingBlank", "S01 ", "STORE_QTY,\"S01 \",\"S01 \",NOW_QTY"},
                      IdCase{"LineBreaks", "A\r\nB\nC", ""},
                      IdCase{"Longest", db::big5FromUtf8("品品品品品品品品品品品品品品品品品品品品"), ""},
                      IdCase{"LongestNoUnicodeForm", std::string(40, '\x81') , ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JournalHeaderTest, CompletedRunSaysSoWithItsEndTime) {
    const fs::path folder = fs::temp_directory_path() / ("vornel-journal-header-" + std::to_string(::getpid()));
    fs::path file;
    {
        recount::JournalHeader header;
        header.mode = "all products";
        header.database = "127.0.0.1:/db/stock.fdb";
        // The front end is given in the settings and the database in the header; both must be
        // found in the header read back.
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
    // A PRODUCT row is a total over warehouses, so its warehouse reads back as empty.
    EXPECT_EQ(journal.entries[0].warehouse, "");
    EXPECT_EQ(journal.entries[0].before, "99.000");
    fs::remove_all(folder);
}

} // namespace

namespace {

const std::string kHeaderIncomplete =
    "# Vornel change journal\n# run: r\n# started: s\n# ended: \n# completed: no \n"
    "table,product,warehouse,column,before,written,time,product_bytes,warehouse_bytes,group\n";
// Ten fields, matching the column line: the two byte columns are empty and the group is 1.
const std::string kGood = "STORE_QTY,P1,W1,NOW_QTY,1,2,t,,,1\n";

struct Malformed {
    const char* name;
    std::string rows;    // after the header
    std::string message; // what the error says
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class StrictJournalTest : public ::testing::TestWithParam<Malformed> {
protected:
    ~StrictJournalTest() override { fs::remove(file); }
    fs::path write(const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on file
        // before the path is returned. A second call in the same test replaces the earlier text.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    const fs::path file = fs::temp_directory_path() / ("vornel-strict-" + std::to_string(::getpid()) + ".csv");
};

// Anything but a row as a run writes it fails the whole journal, naming its line, before
// an undo could write anything.
TEST_P(StrictJournalTest, BadLineFailsTheJournalNamingIt) {
    const Malformed& c = GetParam();
    try {
        // Constructing the reader must be enough to raise the error; no row has been asked for
        // yet.
        recount::JournalReader reader(write(kHeaderIncomplete + c.rows));
        FAIL() << "read without complaint";
    } catch (const recount::JournalError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StrictJournalTest,
    ::testing::Values(
        Malformed{"MissingComma", kGood + "STORE_QTY,P1,W2,NOW_QTY,1 2,t,,,1\n" + kGood, "line 8: 9 fields"},
        Malformed{"UnclosedQuoteSwallowsRows", "STORE_QTY,\"P1,W1,NOW_QTY,1,2,t,,,1\n" + kGood + kGood + kGood,
                  "line 7:"},
        Malformed{"JunkAfterHeader", std::string(4096, 'x') + "\n" + kGood, "line 7: 1 fields"},
        Malformed{"NotANumber", "STORE_QTY,P1,W1,NOW_QTY,1,abc,t,,,1\n", "line 7: written value \"abc\""},
        Malformed{"BadHex", "STORE_QTY,P1,W1,NOW_QTY,1,2,t,zz,,1\n", "line 7: product \"zz\" is not bytes"},
        Malformed{"SignedHex", "STORE_QTY,P1,W1,NOW_QTY,1,2,t,-1-1,,1\n", "\"-1-1\" is not bytes"},
        Malformed{"ColumnNoRunWrites", "STORE_QTY,P1,W1,BEFORE_QTY,1,2,t,,,1\n", "no run writes: STORE_QTY.BEFORE_QTY"},
        Malformed{"TableNoRunWrites", "RDB$USERS,P1,W1,NOW_QTY,1,2,t,,,1\n", "no run writes"},
        Malformed{"BadGroup", "STORE_QTY,P1,W1,NOW_QTY,1,2,t,,,x\n", "group \"x\""},
        Malformed{"OtherCommentLine", kGood + "# something else\n", "line 8: a line that is neither"},
        Malformed{"WholeRowBothWays", "VOID_SUB,,W1,*,QTY=1,QTY=2,t,,,1\n", "either before or written"},
        Malformed{"TotalWithEmptyWarehouse", "PRODUCT,P1,\"\",NOW_QTY,1,2,t,,,1\n", "a product total names a warehouse"},
        Malformed{"TotalWithWarehouse", "PRODUCT,P1,W1,NOW_QTY,1,2,t,,,1\n", "a product total names a warehouse"},
        // Refused once past what any run writes, never read whole.
        Malformed{"EndlessLine", kGood + std::string(3 << 20, 'x'), "line 8: a record longer than 1048576 bytes"},
        Malformed{"EndlessQuote", kGood + "STORE_QTY,\"" + [] {
            std::string lines;
            for (int i = 0; i < 3000; ++i) lines += std::string(1000, 'y') + "\n";
            return lines;
        }(), "line 8: a record longer than 1048576 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StrictJournalTest, HeaderLineLongerThanAnyRecordIsNoJournal) {
    try {
        // The first line is a valid one, so it is the overlong second line that must be refused.
        recount::readJournalHeader(write("# Vornel change journal\n# run: " + std::string(3 << 20, 'r')));
        FAIL() << "read without complaint";
    } catch (const recount::JournalError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("is not a Vornel change journal"));
    }
}

TEST_F(StrictJournalTest, OnlyTheCutOffLastLineOfAnIncompleteRunIsPassedOver) {
    const std::string rows = kGood + "STORE_QTY,P2,W1,NOW_QTY,1,2,t,,,1\n# committed: 1 t\n" +
                             "STORE_QTY,P3,W1,NOW_QTY,5,6,t,,,2\nPRODUCT,P3,,NOW_";
    recount::JournalReader reader(write(kHeaderIncomplete + rows));
    EXPECT_EQ(reader.rows(), 3u);
    EXPECT_EQ(reader.cutOffLine(), 11u);
    EXPECT_EQ(reader.unmarkedRows(), 1u) << "group 2 has no commit mark";

    std::string completed = kHeaderIncomplete;
    // Both texts are 14 characters long, so only the flag changes. A completed run has no excuse
    // for a cut off last line, and the same rows must now fail.
    completed.replace(completed.find("completed: no "), 14, "completed: yes");
    EXPECT_THROW(recount::JournalReader(write(completed + rows)), recount::JournalError);
}

// Journals written before groups: nine fields, every row committed.
TEST_F(StrictJournalTest, JournalWithoutGroupsIsReadAsCommitted) {
    recount::JournalReader reader(write(
        "# Vornel change journal\n# database: h:/d.fdb\n"
        "table,product,warehouse,column,before,written,time,product_bytes,warehouse_bytes\n"
        "STORE_QTY,P1,W1,NOW_QTY,1,2,t,,\nPRODUCT,P1,,NOW_QTY,,7,t,,\n"));
    EXPECT_EQ(reader.rows(), 2u);
    EXPECT_EQ(reader.unmarkedRows(), 0u);
    EXPECT_EQ(reader.header().database, "h:/d.fdb");
}

// Earlier versions wrote an empty id as an empty field, unquoted: a balance row's ids are
// always there, so it reads as the empty id; a total's warehouse is left out.
TEST_F(StrictJournalTest, EmptyIdsOfEarlierJournalsRead) {
    recount::JournalReader reader(write(kHeaderIncomplete + "STORE_QTY,,Wa4,NOW_QTY,12.164,157.866,t,,,1\n"
                                                            "STORE_QTY,P1,,NOW_QTY,1,2,t,,,1\n"
                                                            "PRODUCT,,,NOW_QTY,1,2,t,,,1\n"));
    std::vector<std::pair<std::string, std::string>> ids;
    std::vector<bool> perWarehouse;
    reader.forEach([&](const recount::JournalRow& row) {
        ids.emplace_back(row.entry.product, row.entry.warehouse);
        perWarehouse.push_back(row.entry.ofWarehouse());
    });
    // The same empty field is read by table: the STORE_QTY row for P1 still belongs to a
    // warehouse, whose id is empty, while the PRODUCT row belongs to none.
    EXPECT_EQ(ids, (std::vector<std::pair<std::string, std::string>>{{"", "Wa4"}, {"P1", ""}, {"", ""}}));
    EXPECT_EQ(perWarehouse, (std::vector<bool>{true, true, false}));
}

// Newest first across the reader's checkpoints, every row once.
TEST_F(StrictJournalTest, NewestFirstVisitsEveryRowInReverse) {
    std::string rows;
    for (int i = 1; i <= 2500; ++i) rows += "STORE_QTY,P" + std::to_string(i) + ",W1,NOW_QTY,1,2,t,,,1\n";
    recount::JournalReader reader(write(kHeaderIncomplete + rows));
    std::vector<size_t> lines;
    reader.forEachNewestFirst([&](const recount::JournalRow& row) { lines.push_back(row.line); });
    // Checked before the loop, so that a reader visiting too few rows cannot pass.
    ASSERT_EQ(lines.size(), 2500u);
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], 2506 - i);
}

} // namespace
