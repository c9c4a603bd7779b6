#include "bench/PrivateServer.h"
#include "bench/Server.h"

#include "db/SqlConnection.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vornel::bench {
namespace {

// The tree the fault harness is told to use, else Debian's Firebird 3.
std::filesystem::path treeUnderTest() {
    const char* root = std::getenv("VORNEL_BENCH_FIREBIRD_ROOT");
    return root && *root ? root : "";
}

std::string serverVersionOf(const ServerDatabase& database) {
    db::SqlConnection connection(database.definitionFile);
    connection.open();
    return connection.serverVersion().number();
}

// The server trials kill it and start it again; the same login must work on its own port
// throughout, beside the test server and (for a tree) beside the tree's own server.
TEST(PrivateServer, TakesTheLoginOnItsOwnPortAndComesBackAfterAKill) {
    const std::filesystem::path tree = treeUnderTest();
    if (tree.empty() && ::geteuid() != 0) GTEST_SKIP() << "Debian's server of our own runs as firebird: needs root";
    WorkFolder folder(defaultWorkFolder(), false);
    PrivateServer server(folder.path() / "server", tree);
    EXPECT_NE(server.port(), testServerPort());
    const ServerDatabase database = describeDatabase(folder.path(), "own", server.host());
    createDatabase(database);
    const std::string version = serverVersionOf(database);
    EXPECT_NE(version, "unknown");

    server.kill();
    EXPECT_FALSE(server.running());
    EXPECT_ANY_THROW(serverVersionOf(database));
    server.start();
    EXPECT_EQ(serverVersionOf(database), version);
    dropDatabase(database);
}

} // namespace
} // namespace vornel::bench
