/*
 * Sets up and takes down what a benchmark needs on the Firebird server: a folder that both sides
 * can write to, databases with their connection definition files, and copies made with gbak.
 * describeDatabase only builds the names and writes the definition file; the database itself comes
 * from createDatabase or restoreDatabase. The functions that open, change, copy or drop a database
 * then reach it by the name in its ServerDatabase, as SYSDBA.
 */
#include "bench/Server.h"

#include "db/DbError.h"
#include "support/ChildProcess.h"
#include "support/DatabaseFile.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace vornel::bench {
namespace {

std::string env(const char* name, const char* fallback) {
    // A variable that is set but empty counts as unset, so the fallback applies to both.
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The tools read the login from the environment, so it stays off their command line;
// their messages go straight to our standard error.
support::ProcessOptions toolOptions() {
    support::ProcessOptions options;
    options.environment = {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", sysdbaPassword()}};
    options.passErrorsThrough = true;
    return options;
}

void openUp(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // The server runs as its own user and must create and write files here; sticky, as
    // /tmp, so that the programs take journal folders below it as safe.
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
}

} // namespace

std::string sysdbaPassword() { return env("VORNEL_TEST_SYSDBA_PASSWORD", "vornel-test"); }

WorkFolder::WorkFolder(std::filesystem::path path, bool keep) : path_(std::move(path)), keep_(keep) {
    openUp(path_);
}

WorkFolder::~WorkFolder() {
    if (keep_) return;
    // With an error code, remove_all reports file system errors here and does not throw them; an
    // exception leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path defaultWorkFolder() {
    std::string given = env("VORNEL_BENCH_DIR", "");
    // A folder given by the user is taken as it is, with no part for the process, so two runs
    // given the same one share it.
    if (!given.empty()) return given;
    std::filesystem::path base = env("VORNEL_TEST_DIR", "/tmp/vornel-tests");
    std::filesystem::create_directories(base);
    std::filesystem::permissions(base, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    // The process id keeps runs at the same time out of each other's folder.
    return base / ("bench-" + std::to_string(getpid()));
}

ServerDatabase describeDatabase(const std::filesystem::path& folder, const std::string& stem) {
    return describeDatabase(folder, stem, testServer());
}

ServerDatabase describeDatabase(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& host) {
    openUp(folder);
    ServerDatabase d;
    // The server opens this path, and our working directory means nothing to it, so the path has
    // to be absolute.
    d.file = std::filesystem::absolute(folder / (stem + ".fdb"));
    d.name = host + ":" + d.file.string();
    d.definitionFile = folder / (stem + ".ini");
    support::writeConnectionDefinition(d.definitionFile, d.name, "SYSDBA", sysdbaPassword());
    return d;
}

ServerDatabase reachedThrough(const ServerDatabase& database, const std::string& host) {
    // The file stays the same, so both descriptions lead to one database and dropping either drops
    // it. Only the host in the name and the definition file differ: "a.ini" gets "a-link.ini"
    // beside it.
    ServerDatabase d = database;
    d.name = host + ":" + d.file.string();
    d.definitionFile = database.definitionFile.parent_path() /
                       (database.definitionFile.stem().string() + "-link.ini");
    support::writeConnectionDefinition(d.definitionFile, d.name, "SYSDBA", sysdbaPassword());
    return d;
}

void createDatabase(const ServerDatabase& database) {
    support::createDatabase(database.name, "SYSDBA", sysdbaPassword());
}

void dropDatabase(const ServerDatabase& database) noexcept {
    support::dropDatabase(database.name, "SYSDBA", sysdbaPassword());
}

std::unique_ptr<db::Attachment> attach(const ServerDatabase& database) {
    auto a = std::make_unique<db::Attachment>();
    std::vector<char> dpb = support::loginParameters("SYSDBA", sysdbaPassword());
    // An item of the parameter block is a tag, a length byte and the value: here one byte holding
    // dialect 3.
    dpb.push_back(isc_dpb_sql_dialect);
    dpb.push_back(1);
    dpb.push_back(3);
    a->attach(database.name, dpb);
    return a;
}

void setForcedWrites(const ServerDatabase& database, bool on) {
    std::vector<char> dpb = support::loginParameters("SYSDBA", sysdbaPassword());
    dpb.push_back(isc_dpb_force_write);
    dpb.push_back(1);
    dpb.push_back(on ? 1 : 0);
    db::Attachment a;
    a.attach(database.name, dpb);
    // The setting is read back through a second attachment, so a request that the server did not
    // carry out is an error here and not a wrong measurement later.
    if (forcedWrites(database) != on) throw db::DbError("forced writes could not be changed");
}

bool forcedWrites(const ServerDatabase& database) {
    auto a = attach(database);
    db::Status st;
    char item = isc_info_forced_writes;
    char buffer[32] = {};
    isc_database_info(st.get(), a->handle(), 1, &item, sizeof buffer, buffer);
    st.check();
    // The reply repeats the item's tag, then gives a two-byte length, low byte first, and the
    // value from the fourth byte on. Another tag in front means that the item was not answered.
    if (buffer[0] != isc_info_forced_writes) throw db::DbError("no forced-writes information");
    short len = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    return isc_vax_integer(buffer + 3, len) != 0;
}

void backupDatabase(const ServerDatabase& database, const std::filesystem::path& backupFile) {
    // -g: the copies need no garbage collection pass on the way.
    support::runChecked("gbak", {"-b", "-g", database.name, backupFile.string()}, toolOptions());
}

void restoreDatabase(const std::filesystem::path& backupFile, const ServerDatabase& database) {
    // With -c gbak creates the database and refuses to overwrite a file, so the target must not
    // exist yet.
    support::runChecked("gbak", {"-c", "-page_size", "8192", backupFile.string(), database.name},
                        toolOptions());
}

} // namespace vornel::bench
