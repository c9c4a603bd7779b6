#pragma once

#include "support/TestServer.h"

#include "db/FirebirdHandles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vornel::bench {

// A database file on the test server and the connection definition file naming it.
struct ServerDatabase {
    std::filesystem::path file;           // path on the server's machine
    std::string name;                     // "host:path", as the client library takes it
    std::filesystem::path definitionFile; // a `Kestrune` section for this database
};

std::string sysdbaPassword();

// The test server (support/TestServer.h).
using support::testServer;
using support::testServerPort;

// A folder the server can create files in; removed on destruction unless kept.
class WorkFolder {
public:
    WorkFolder(std::filesystem::path path, bool keep);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool keep_;
};

// The default work folder: VORNEL_BENCH_DIR, else one per process under /tmp.
std::filesystem::path defaultWorkFolder();

// Names the database `stem`.fdb in `folder` and writes its definition file beside it;
// on the test server (VORNEL_TEST_SERVER, else 127.0.0.1), or on `host` ("host/port").
ServerDatabase describeDatabase(const std::filesystem::path& folder, const std::string& stem);
ServerDatabase describeDatabase(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& host);

// The same database reached through another host ("host/port", as a relay), with a
// definition file of its own beside the first ("STEM-link.ini").
ServerDatabase reachedThrough(const ServerDatabase& database, const std::string& host);

void createDatabase(const ServerDatabase& database);
// Drops the database; an absent one is no error.
void dropDatabase(const ServerDatabase& database) noexcept;

// The databases of one benchmark command, dropped when it ends unless they are to be kept.
class Databases {
public:
    explicit Databases(bool keep) : keep_(keep) {}
    ~Databases() {
        if (keep_) return;
        for (const auto& d : list_) dropDatabase(d);
    }
    Databases(const Databases&) = delete;
    Databases& operator=(const Databases&) = delete;
    const ServerDatabase& add(ServerDatabase d) { return list_.emplace_back(std::move(d)); }

private:
    bool keep_;
    std::vector<ServerDatabase> list_;
};

// A SYSDBA attachment of our own, outside the program's connection.
std::unique_ptr<db::Attachment> attach(const ServerDatabase& database);

void setForcedWrites(const ServerDatabase& database, bool on);
bool forcedWrites(const ServerDatabase& database);

// Copies through a backup file, so that every copy starts from the same contents.
void backupDatabase(const ServerDatabase& database, const std::filesystem::path& backupFile);
void restoreDatabase(const std::filesystem::path& backupFile, const ServerDatabase& database);

} // namespace vornel::bench
