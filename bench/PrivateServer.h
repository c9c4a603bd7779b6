#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace vornel::bench {

// A Firebird server of our own, for trials that kill the server: the same program as
// the test server, run as the firebird user with a root folder of its own (its
// configuration, lock files and a copy of the security database, so the same SYSDBA
// login works), listening on another loopback port. The test server is never touched.
// Needs root. Stopped and its folder removed on destruction.
class PrivateServer {
public:
    explicit PrivateServer(std::filesystem::path folder);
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

private:
    void prepareRoot();

    std::filesystem::path folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace vornel::bench
