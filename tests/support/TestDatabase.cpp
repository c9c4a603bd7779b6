/*
 * Builds a throwaway database for a test and runs UTF-8 SQL against it. The constructor makes a
 * private folder, creates the database, writes the definition file, connects through that file and
 * loads the schema, each step needing the one before. Queries go out as Big5 and results come back
 * as UTF-8 text, so tests compare plain strings.
 */
#include "tests/support/TestDatabase.h"

#include "db/DbError.h"
#include "db/TextCodec.h"
#include "support/DatabaseFile.h"
#include "support/SqlScript.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#ifndef VORNEL_SOURCE_DIR
#error "VORNEL_SOURCE_DIR must name the source tree"
#endif

namespace vornel::test {
namespace {

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset and yields the fallback.
    return v && *v ? v : fallback;
}

std::filesystem::path testFolder() {
    static std::atomic<int> counter{0};
    std::filesystem::path base = env("VORNEL_TEST_DIR", "/tmp/vornel-tests");
    std::filesystem::create_directories(base);
    // The server runs as its own user and must be able to create files here.
    std::filesystem::permissions(base, std::filesystem::perms::all |
                                           std::filesystem::perms::sticky_bit);
    // The process id separates parallel test runs and the counter separates databases within one:
    // process 4711 gets 4711-0, then 4711-1.
    auto folder = base / (std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    // Shared with the server as /tmp is, sticky bit included, so that a journal folder
    // of the test's own in it counts as safe.
    std::filesystem::permissions(folder, std::filesystem::perms::all |
                                             std::filesystem::perms::sticky_bit);
    return folder;
}

std::string display(const db::Value& v) { return v ? db::utf8FromBig5(*v) : "<null>"; }

} // namespace

std::string testPassword() { return env("VORNEL_TEST_SYSDBA_PASSWORD", "vornel-test"); }

std::string readFile(const std::filesystem::path& path) { return support::readTextFile(path); }

TestDatabase::TestDatabase(std::string_view name, Mode mode) : folder_(testFolder()) {
    file_ = folder_ / (std::string(name) + ".fdb");
    // With the server prefix, the server process opens the path itself, so the folder must be
    // reachable for its user.
    database_ = mode == Mode::Server ? support::testServer() + ":" + file_.string()
                                     : file_.string();
    support::createDatabase(database_, "SYSDBA", testPassword());

    definitionFile_ = folder_ / "dbxconnections.ini";
    support::writeConnectionDefinition(definitionFile_, database_, "SYSDBA", testPassword());

    connection_ = std::make_unique<db::SqlConnection>(definitionFile_);
    execScript(readFile(std::filesystem::path(VORNEL_SOURCE_DIR) / "tests/fixtures/schema.sql"));
}

TestDatabase::~TestDatabase() {
    // The fixture's own attachment must be closed first, or it would still be holding the database
    // being dropped.
    connection_.reset();
    // Through a fresh attachment; other attachments may still be closing.
    support::dropDatabase(database_, "SYSDBA", testPassword());
    // Taking the error code keeps a failed folder removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void TestDatabase::exec(std::string_view utf8Sql) {
    connection_->execute(db::big5FromUtf8(utf8Sql));
}

void TestDatabase::execScript(std::string_view utf8Script) {
    for (const auto& statement : support::splitSqlScript(utf8Script)) exec(statement);
}

std::vector<std::vector<std::string>> TestDatabase::rows(std::string_view utf8Sql) {
    db::ResultSet r = connection_->execute(db::big5FromUtf8(utf8Sql));
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < r.rowCount(); ++i) {
        std::vector<std::string> row;
        for (size_t c = 0; c < r.columns().size(); ++c) row.push_back(display(r.at(i, c)));
        out.push_back(std::move(row));
    }
    return out;
}

std::string TestDatabase::value(std::string_view utf8Sql) {
    auto r = rows(utf8Sql);
    // No rows is an error here, whereas one row holding null passes and returns "<null>".
    if (r.size() != 1 || r[0].size() != 1)
        throw std::runtime_error("expected one value from: " + std::string(utf8Sql));
    return r[0][0];
}

} // namespace vornel::test
