/*
 * Covers the path from finding a connection definition file to opening a connection with it. Most
 * tests write small ini files into the temporary folder, then read them directly or open a
 * SqlConnection on them and compare the error text. The lookup and advice tests pass in their own
 * list of places, so an installed definition does not affect them. One test needs a running
 * server, since it checks how a refused password is reported.
 */
#include "db/ConnectionDefinition.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornel;

namespace {

// The path depends on the name alone, so a second call with the same name overwrites the file. The
// temporary stream closes at the end of its statement, which puts the text on disk before the path
// is handed out.
std::filesystem::path writeIni(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / ("vornel-ini-" + name + ".ini");
    std::ofstream(path) << text;
    return path;
}

// Gives the message of a failed open. Success comes back as the word "connected", so a connection
// that should have been refused shows up as a plain text mismatch. The failure path also checks
// that the object does not count itself as connected.
std::string connectError(const std::filesystem::path& file) {
    db::SqlConnection c(file);
    try {
        c.open();
    } catch (const db::DbError& e) {
        EXPECT_FALSE(c.connected());
        return e.what();
    }
    return "connected";
}

} // namespace

TEST(ConnectionDefinition, SectionBecomesTheParameterList) {
    // The wanted section sits between two others. Reading from the first would give Database=x,
    // and running on into [Later] would bring in User_Name.
    auto file = writeIni("section", "[Other]\nDatabase=x\n[Kestrune]\nDriverName=Interbase\n"
                                    "Database = srv:/db/stock.fdb \nInterbase TransIsolation=ReadCommited\n"
                                    "[Later]\nUser_Name=nobody\n");
    auto params = db::readConnectionDefinition(file, "Kestrune");
    // The three are DriverName, Database and Interbase TransIsolation.
    EXPECT_EQ(params.entries().size(), 3u);
    // Asked for in lower case and written with spaces around key and value: neither the case nor
    // the spaces may matter.
    EXPECT_EQ(params.get("database"), "srv:/db/stock.fdb");
    EXPECT_EQ(params.get("Interbase TransIsolation"), "ReadCommited");
    EXPECT_FALSE(params.get("User_Name"));
}

TEST(ConnectionDefinition, ProblemsGiveTheRegistryMessagesAndTheFile) {
    auto missing = std::filesystem::temp_directory_path() / "vornel-no-such.ini";
    EXPECT_EQ(connectError(missing),
              "Driver/Connection Registry File '" + missing.string() + "' not found");
    struct Case {
        const char* name;
        std::string text;
        std::string lead; // before the file's name
        std::string tail; // after it
    };
    const Case cases[] = {
        {"nodriver", "[Kestrune]\nDatabase=x\n", "Missing DriverName property: ", " has no DriverName in [Kestrune]"},
        {"baddriver", "[Kestrune]\nDriverName=Oracle\nDatabase=x\n", "DLL/Shared Library Name not Set: ",
         " names the driver \"Oracle\", not Interbase"},
        {"nodb", "[Kestrune]\nDriverName=Interbase\n", "Missing Database property: ", " has no Database in [Kestrune]"},
        {"nosection", "[Other]\nDriverName=Interbase\n", "Missing DriverName property: ", " has no [Kestrune] section"},
        // An empty section is there: only the key is missing.
        {"emptysection", "[Kestrune]\n[Other]\nDriverName=Interbase\n", "Missing DriverName property: ",
         " has no DriverName in [Kestrune]"},
        {"longuser", "[Kestrune]\nDriverName=Interbase\nDatabase=x\nUser_Name=" + std::string(300, 'u') + "\n",
         "connection parameter too long: User_Name in ", " has 300 bytes, at most 255"},
        // Else the second Database would be opened with the first one's password.
        {"twosections", "[Kestrune]\nDatabase=a\nPassword=p\n[Other]\n[kestrune]\nDatabase=b\n",
         "", " line 5: a second [Kestrune] section; keep one"},
    };
    for (const auto& c : cases) {
        const auto file = writeIni(c.name, c.text);
        EXPECT_EQ(connectError(file), c.lead + file.string() + c.tail) << c.name;
    }
    EXPECT_THROW(db::readConnectionDefinition(missing, ""), db::DbError);
}

// An editor's byte-order mark is no part of the section's name.
TEST(ConnectionDefinition, ByteOrderMarkIsRead) {
    auto file = writeIni("bom", "\xEF\xBB\xBF[Kestrune]\nDriverName=Interbase\nDatabase=srv:/db.fdb\n");
    EXPECT_EQ(db::readConnectionDefinition(file, "Kestrune").get("Database"), "srv:/db.fdb");
}

// Neither a FIFO (opening it waits for a writer) nor an endless device is read.
TEST(ConnectionDefinition, OnlyRegularFilesOfSaneSizeAreRead) {
    const auto fifo = std::filesystem::temp_directory_path() / ("vornel-ini-fifo-" + std::to_string(getpid()));
    // mkfifo fails on a path that exists, so one left by an earlier process with the same id has
    // to go first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(connectError(fifo), "the connection definition " + fifo.string() + " is a FIFO, not a regular file");
    std::filesystem::remove(fifo);
    EXPECT_EQ(connectError("/dev/zero"),
              "the connection definition /dev/zero is a character device, not a regular file");
    // The heading and its line break take 11 bytes, the filler 1048576 and the last line break 1,
    // which makes 12 bytes more than 1 MiB. The filler is one long comment line, so size is the
    // first thing to object to.
    auto large = writeIni("large", "[Kestrune]\n" + std::string(1024 * 1024, ';') + "\n");
    EXPECT_EQ(connectError(large), "the connection definition " + large.string() +
                                       " is larger than 1 MiB, the most a connection definition may be");
}

TEST(ConnectionDefinition, WrongPasswordGivesServerMessageWithoutThePassword) {
    test::TestDatabase fixture("wrongpw");
    std::string secret = "Sup3r-Secret-Pw";
    // Database and user are real and the password alone is wrong, so the refusal comes from the
    // server and not from the checks on the file.
    auto file = writeIni("wrongpw", "[Kestrune]\nDriverName=Interbase\nDatabase=" +
                                        fixture.databaseName() + "\nUser_Name=SYSDBA\nPassword=" +
                                        secret + "\n");
    std::string message = connectError(file);
    // Needed beside the search for the secret below, which the word "connected" would also pass.
    EXPECT_NE(message, "connected");
    EXPECT_NE(message.find("password"), std::string::npos) << message;
    EXPECT_EQ(message.find(secret), std::string::npos) << message;
    // Which database refused, and which file to fix.
    EXPECT_NE(message.find("database " + fixture.databaseName()), std::string::npos) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;

    // A failed connect leaves the connection closed; the next use tries again.
    db::SqlConnection c(file);
    // No open() is called first: execute() connects by itself, and here that attempt fails.
    EXPECT_THROW(c.execute("SELECT 1 FROM RDB$DATABASE"), db::DbError);
    // Rewrites the file under the same connection object. The next statement can succeed only if
    // the definition is read again, because the first reading gave the wrong password.
    std::ofstream(file) << "[Kestrune]\nDriverName=Interbase\nDatabase=" << fixture.databaseName()
                        << "\nUser_Name=SYSDBA\nPassword=" << test::testPassword() << "\n";
    EXPECT_EQ(c.execute("SELECT 1 FROM RDB$DATABASE").rowCount(), 1u);
}

TEST(ConnectionDefinition, PerUserSettingNamesAnotherFile) {
    // The 1 replaces a value the variable may already have. The environment belongs to the whole
    // process, so it is unset again below before the default is asked for.
    setenv(db::kDefinitionFileVariable, "/etc/vornel/other.ini", 1);
    EXPECT_EQ(db::defaultDefinitionFile(), "/etc/vornel/other.ini");
    unsetenv(db::kDefinitionFileVariable);
    // Just the file name is compared, as the folder depends on where the program and the installed
    // files are.
    EXPECT_EQ(db::defaultDefinitionFile().filename(), "dbxconnections.ini");
}

TEST(ConnectionDefinition, LookupTriesNamedFileThenBesideProgramThenSystemWide) {
    auto folder = std::filesystem::temp_directory_path() /
                  ("vornel-lookup-" + std::to_string(getpid()));
    // Both folders are needed up front, since opening an output stream does not create missing
    // directories.
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "etc");
    const auto beside = folder / "bin" / "dbxconnections.ini";
    const auto systemWide = folder / "etc" / "dbxconnections.ini";
    const auto named = folder / "named.ini"; // never written: a named file is used even when missing

    struct Case {
        const char* what;
        bool namedGiven, besideThere, systemWideThere;
        std::filesystem::path expected;
    };
    // In the first case both other files exist while the named one does not. A lookup that passed
    // over a missing named file would answer with the one beside the program and fail here.
    const Case cases[] = {
        {"the named file wins over both", true, true, true, named},
        {"beside the program comes before the system-wide file", false, true, true, beside},
        {"the system-wide file when none is beside the program", false, false, true, systemWide},
        {"nothing there: the one beside the program", false, false, false, beside},
    };
    for (const auto& c : cases) {
        // Both files go before each case, so that one written for the case before cannot decide
        // this one.
        std::filesystem::remove(beside);
        std::filesystem::remove(systemWide);
        if (c.besideThere) std::ofstream(beside) << "[Kestrune]\n";
        if (c.systemWideThere) std::ofstream(systemWide) << "[Kestrune]\n";
        db::DefinitionFilePlaces places{std::nullopt, beside, systemWide};
        // places.named stays empty unless the case gives a name; an empty optional means that no
        // file was named.
        if (c.namedGiven) places.named = named;
        EXPECT_EQ(db::chooseDefinitionFile(places), c.expected) << c.what;
    }

    // With no file anywhere the message still names the file beside the program.
    EXPECT_EQ(connectError(db::chooseDefinitionFile({std::nullopt, beside, systemWide})),
              "Driver/Connection Registry File '" + beside.string() + "' not found");
    std::filesystem::remove_all(folder);
}

TEST(ConnectionDefinition, MissingFileAdviceNamesEveryPlaceInOrder) {
    auto folder = std::filesystem::temp_directory_path() /
                  ("vornel-advice-" + std::to_string(getpid()));
    // Creates a directory under the very name the file would have, so the place is occupied but
    // unusable, which the advice has to point out. The etc folder is not created, so the
    // system-wide place is simply missing.
    std::filesystem::create_directories(folder / "bin" / "dbxconnections.ini"); // a folder
    const auto beside = folder / "bin" / "dbxconnections.ini";
    const auto systemWide = folder / "etc" / "dbxconnections.ini";
    const auto named = folder / "named.ini";

    struct Case {
        const char* what;
        db::DefinitionFilePlaces places;
        std::vector<std::string> inOrder; // each after the one before
        std::vector<std::string> absent;
    };
    // The first case expects the advice to go on from the places searched to the ways of naming a
    // file, then to the command that installs the example. In the second a file was named, so the
    // two default places may not be mentioned, though they are filled in.
    const Case cases[] = {
        {"the default search: both places, then how to name one, then the example",
         {std::nullopt, beside, systemWide},
         {beside.string() + " (beside the program) - a folder, not a file", systemWide.string(),
          "VORNEL_CONNECTIONS=FILE", "--connections FILE",
          "install -m 600 /usr/share/doc/vornel-batch/dbxconnections.ini.example "
          "/etc/vornel/dbxconnections.ini"},
         {}},
        {"a named file is the only place",
         {named, beside, systemWide, "--connections"},
         {named.string() + " (named by --connections)", "dbxconnections.ini.example"},
         {beside.string(), systemWide.string()}},
    };
    for (const auto& c : cases) {
        const std::string advice = db::missingDefinitionAdvice(c.places);
        // Each search starts where the part before it ended, so parts that are present but in the
        // wrong order fail too.
        size_t from = 0;
        for (const auto& part : c.inOrder) {
            size_t at = advice.find(part, from);
            // Has to stop here: with npos, the sum below would wrap round to a small offset and
            // the next search would start from a meaningless place.
            ASSERT_NE(at, std::string::npos) << c.what << ": " << part << "\n" << advice;
            from = at + part.size();
        }
        for (const auto& part : c.absent)
            EXPECT_EQ(advice.find(part), std::string::npos) << c.what << ": " << part;
    }
    std::filesystem::remove_all(folder);
}
