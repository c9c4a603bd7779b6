/*
 * Checks where a journal may be written and which files are cleaned out of its folder. Each folder
 * case builds a real directory tree with its own owners, modes and links, then constructs a
 * JournalWriter there and expects either a file or a refusal that names the fault and the remedy.
 * The pruning test mixes old journals with files that must stay. The last test makes the write of
 * the header fail and looks for leftovers. Tests that give files to another user are skipped
 * unless run as root.
 */
#include "recount/journal/Journal.h"
#include "recount/journal/JournalFolder.h"
#include "recount/RecountError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornel;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Another user's files are made with chown, which takes root.
uid_t nobody() {
    struct passwd* entry = ::getpwnam("nobody");
    // 65534 stands in when the system has no account called nobody.
    return entry ? entry->pw_uid : 65534;
}

// lchown changes a link itself and not its target, which the LinkOwnedByNobody case depends on.
// The group is left as it is by -1.
void giveToNobody(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), nobody(), -1), 0) << path; }

// Returns the path so that calls can be nested: the inner call makes the parent with its own mode,
// the outer one the journal folder inside it.
fs::path folderWithMode(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    ::chmod(path.c_str(), mode); // the sticky bit and group/other bits past the umask
    return path;
}

fs::path nobodysFolder(const fs::path& path) {
    folderWithMode(path, 0700);
    giveToNobody(path);
    return path;
}

fs::path linkTo(const fs::path& link, const fs::path& target) {
    fs::create_directory_symlink(target, link);
    return link;
}

// A fresh folder of this user's in the system's temporary folder, removed afterwards.
class TemporaryBase {
protected:
    TemporaryBase() {
        // mkdtemp writes the generated name over the X's, so it needs a string it may change and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "vornel-folder-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
    }
    ~TemporaryBase() { fs::remove_all(base); }

    fs::path base;
};

struct FolderCase {
    const char* name;
    // Makes the journal folder under the base and returns the path a user would name.
    std::function<fs::path(const fs::path& base)> make;
    const char* wrong; // what the refusal says is wrong; nullptr when the folder is safe
    // Holds for cases that list only three values; those about group and other write access name
    // chmod instead.
    const char* fix = "choose another with VORNEL_JOURNAL_DIR or --journal-dir";
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// The base folder is made in the TemporaryBase constructor, so it exists before SetUp and is
// removed even when the test is skipped.
class JournalFolderTest : public TemporaryBase, public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
    }
};

TEST_P(JournalFolderTest, JournalIsWrittenOnlyInASafeFolder) {
    const FolderCase& c = GetParam();
    const fs::path folder = c.make(base);
    if (!c.wrong) {
        recount::JournalWriter writer({folder, "test", 90}, {});
        // Written where the links led when checked, not through them.
        EXPECT_EQ(writer.file().parent_path(), fs::canonical(folder));
        return;
    }
    try {
        recount::JournalWriter writer({folder, "test", 90}, {});
        FAIL() << "a journal was written in " << writer.file();
    } catch (const recount::JournalError& e) {
        // The refusal names the folder as the user gave it, also where a link leads elsewhere.
        EXPECT_THAT(e.what(), HasSubstr("journal folder " + folder.string() + " is not safe"));
        EXPECT_THAT(e.what(), HasSubstr(c.wrong));
        EXPECT_THAT(e.what(), HasSubstr(c.fix));
    }
}

// Two cases differ only in the sticky bit of the parent: mode 01777 is accepted, because others
// cannot rename or delete entries they do not own there, while 0777 is refused although the
// journal folder itself is owner-only.
INSTANTIATE_TEST_SUITE_P(
    Cases, JournalFolderTest,
    ::testing::Values(
        FolderCase{"OwnOwnerOnly", [](const fs::path& b) { return folderWithMode(b / "journal", 0700); }, nullptr},
        FolderCase{"OwnLinkToOwnFolder",
                   [](const fs::path& b) { return linkTo(b / "journal", folderWithMode(b / "mine", 0700)); },
                   nullptr},
        FolderCase{"StickyRootFolderAbove",
                   [](const fs::path& b) { return folderWithMode(folderWithMode(b / "tmp", 01777) / "journal", 0700); },
                   nullptr},
        FolderCase{"WritableByOthers", [](const fs::path& b) { return folderWithMode(b / "journal", 0777); },
                   "it is writable by group and others", "make it owner-only with chmod go-w "},
        FolderCase{"OwnedByNobody", [](const fs::path& b) { return nobodysFolder(b / "journal"); },
                   "it is owned by user nobody"},
        FolderCase{"LinkToNobodysFolder",
                   [](const fs::path& b) { return linkTo(b / "journal", nobodysFolder(b / "theirs")); },
                   "it is owned by user nobody"},
        FolderCase{"LinkOwnedByNobody",
                   [](const fs::path& b) {
                       // The target is this user's and owner-only; only the link belongs to
                       // nobody, who could point it elsewhere.
                       fs::path link = linkTo(b / "journal", folderWithMode(b / "mine", 0700));
                       giveToNobody(link);
                       return link;
                   },
                   "on its way is owned by user nobody"},
        FolderCase{"WritableFolderAbove",
                   [](const fs::path& b) { return folderWithMode(folderWithMode(b / "shared", 0777) / "journal", 0700); },
                   "shared above it is writable by group and others", "chmod go-w "}),
    [](const auto& info) { return std::string(info.param.name); });

class JournalPruneTest : public TemporaryBase, public ::testing::Test {
protected:
    fs::path file(const fs::path& path, const std::string& firstLine, int daysOld) {
        std::ofstream(path) << firstLine << "\n";
        // Set after the stream is closed, as writing would set the time to now again.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24) * daysOld);
        return path;
    }
};

TEST_F(JournalPruneTest, RemovesOnlyThisUsersOldJournals) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const fs::path folder = folderWithMode(base / "journal", 0700);
    const std::string header = recount::kJournalFirstLine;
    const fs::path old = file(folder / "vornel-20200101-000000000-1.csv", header, 100);
    const fs::path recent = file(folder / "vornel-20200101-000000000-2.csv", header, 10);
    // Old enough to go, but neither its name nor its first line is a journal's.
    const fs::path sales = file(folder / "vornel-sales-2024.csv", "date,amount", 100);
    const fs::path elsewhere = file(base / "elsewhere.csv", header, 100);
    // The name fits and the target is an old journal, yet the link must be neither listed nor
    // removed, nor its target touched.
    const fs::path link = folder / "vornel-20200101-000000000-3.csv";
    fs::create_symlink(elsewhere, link);
    const fs::path theirs = file(folder / "vornel-20200101-000000000-4.csv", header, 100);
    giveToNobody(theirs);

    // Another user's journal is listed, though pruning leaves it alone. The starts differ only in
    // the last number, so the order is 4, 2, 1.
    EXPECT_EQ(recount::journalFiles(folder), (std::vector<fs::path>{theirs, recent, old}));
    recount::pruneJournals(folder, 90);
    EXPECT_FALSE(fs::exists(old));
    for (const fs::path& kept : {recent, sales, elsewhere, theirs})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // is_symlink looks at the link itself; exists would follow it.
    EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace

namespace {

// A journal whose header cannot be written (here: past the file size limit, as on a full
// disk) fails before the run changes anything, and leaves no file behind.
TEST(JournalWriterTest, HeaderThatCannotBeWrittenLeavesNoFile) {
    const fs::path folder = fs::temp_directory_path() / ("vornel-header-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Owner-only, so that the writer gets past the check of the folder and fails at the header.
    fs::permissions(folder, fs::perms::owner_all);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Without this, going past the limit would end the process by SIGXFSZ; ignored, the write just
    // fails.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays, so the saved value can be set again
    // afterwards.
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    try {
        recount::JournalWriter writer({folder, "tests", 90, "north"}, recount::JournalHeader{});
        // Not FAIL, which would return at once and leave the limit in force for the tests that
        // follow.
        ADD_FAILURE() << "the header was written past the limit";
    } catch (const recount::JournalError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot write the journal"));
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

} // namespace
