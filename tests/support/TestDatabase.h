#pragma once

#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "support/TestServer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::test {

// A fresh database with the stock schema, on the test server (or, embedded, as a plain
// file), with a connection definition file naming it. Dropped again on destruction.
class TestDatabase {
public:
    enum class Mode { Server, Embedded };

    explicit TestDatabase(std::string_view name, Mode mode = Mode::Server);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The connection definition file with a `Kestrune` section for this database.
    const std::filesystem::path& definitionFile() const { return definitionFile_; }
    const std::string& databaseName() const { return database_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Runs fixture SQL given in UTF-8; it reaches the database as Big5 bytes.
    void exec(std::string_view utf8Sql);
    // Runs a script of statements ended by ';'.
    void execScript(std::string_view utf8Script);
    // A query's rows, every value as UTF-8 text ("<null>" for null).
    std::vector<std::vector<std::string>> rows(std::string_view utf8Sql);
    // The single value of a one-row, one-column query, UTF-8 ("<null>" for null).
    std::string value(std::string_view utf8Sql);

    // The fixture's own connection (separate from the program's).
    db::SqlConnection& connection() { return *connection_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::string database_;
    std::filesystem::path definitionFile_;
    std::unique_ptr<db::SqlConnection> connection_;
};

std::string testPassword();
using support::testServerPort;
std::string readFile(const std::filesystem::path& path);

} // namespace vornel::test
