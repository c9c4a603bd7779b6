#pragma once

#include <string>

namespace vornel::db {

// This process as a holder of a lock names itself to others: the host it runs on, its
// program file and its pid. The same on every server version, unlike the server's own
// context variables (CLIENT_HOST is 3.0's).
struct ClientProcess {
    std::string host;
    std::string program;
    std::string pid;
};

ClientProcess thisProcess();

} // namespace vornel::db
