#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace vornel::bench {

// A Firebird server of our own, for trials that kill the server, with a root folder of
// its own (its configuration, lock files and a copy of the security database, so the
// same SYSDBA login works), listening on another loopback port. The test server is never
// touched. Without `firebirdRoot` it is Debian's Firebird 3 server run as the firebird
// user (needs root); with it, the server of that unpacked Firebird tree (bin/firebird,
// plugins, intl, firebird.msg, securityN.fdb), run as the calling user. Stopped and its
// folder removed on destruction.
class PrivateServer {
public:
    explicit PrivateServer(std::filesystem::path folder, std::filesystem::path firebirdRoot = {});
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts the server and waits until it takes connections.
    void start();
    // Kills the server at once (SIGKILL): a crash in the middle of whatever it does.
    void kill();

    bool running() const { return pid_ > 0; }
    // "127.0.0.1/PORT", the server part of a database name.
    std::string host() const;
    int port() const { return port_; }
    // The server program started.
    const std::filesystem::path& program() const { return program_; }

private:
    void prepareRoot();
    void prepareFromTree();

    std::filesystem::path folder_;
    std::filesystem::path tree_;    // empty: Debian's Firebird 3 packages
    std::filesystem::path program_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace vornel::bench
