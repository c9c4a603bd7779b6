#pragma once

#include <cstdint>
#include <string>

namespace vornel::support {

// The Firebird server the tests and the benchmark use: VORNEL_TEST_SERVER ("host" or
// "host/port", e.g. 127.0.0.1/3055 for the Firebird 5.0 test server), else 127.0.0.1.
std::string testServer();
// Its TCP port: the "/port" part, else Firebird's 3050.
std::uint16_t testServerPort();

} // namespace vornel::support
