/*
 * Reads the server setting from the environment anew on each call and takes the port from what
 * follows its last slash; a variable that is set but empty counts as unset.
 */
#include "support/TestServer.h"

#include <cstdlib>
#include <stdexcept>

namespace vornel::support {

std::string testServer() {
    const char* server = std::getenv("VORNEL_TEST_SERVER");
    return server && *server ? server : "127.0.0.1";
}

std::uint16_t testServerPort() {
    const std::string server = testServer();
    const size_t slash = server.rfind('/');
    if (slash == std::string::npos) return 3050;
    const int port = std::stoi(server.substr(slash + 1));
    if (port < 1 || port > 65535) throw std::runtime_error("VORNEL_TEST_SERVER names no port in 1..65535");
    return static_cast<std::uint16_t>(port);
}

} // namespace vornel::support
