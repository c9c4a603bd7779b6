#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vornel::bench {

// What crossed a link. A round trip is the server answering after the client spoke: a
// burst from the client followed by a burst from the server counts once, however many
// packets either burst took.
struct LinkCounts {
    std::int64_t roundTrips = 0;
    std::int64_t bytesToServer = 0;
    std::int64_t bytesToClient = 0;
    std::int64_t connections = 0;

    LinkCounts operator-(const LinkCounts& earlier) const;
};

// One client connection through the link.
struct LinkConnection {
    int number = 0; // 1, 2, ... in the order they came
    LinkCounts counts;
    std::chrono::steady_clock::time_point opened;
    std::chrono::steady_clock::time_point closed; // unset while open
    bool open = true;
};

// A TCP relay on 127.0.0.1 standing for a slow network between a client and a server:
// every byte reaches the other side half the round-trip time after it was sent, in order,
// each direction a delay line of its own (a stream is delayed, not slowed). It counts
// round trips and bytes per connection. The relay runs on a thread of its own from
// construction until stop() or destruction.
class DelayedLink {
public:
    struct Settings {
        std::chrono::microseconds roundTrip{0};
        std::uint16_t listenPort = 0; // 0: any free port
        std::string serverAddress = "127.0.0.1";
        std::uint16_t serverPort = 3050;
    };

    explicit DelayedLink(const Settings& settings);
    ~DelayedLink();
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    std::uint16_t port() const;
    // The host part of a Firebird database name through this link: "127.0.0.1/PORT".
    std::string host() const;

    LinkCounts total() const;
    // Round trips whose answer came within [from, to], over every connection.
    std::int64_t roundTripsBetween(std::chrono::steady_clock::time_point from,
                                   std::chrono::steady_clock::time_point to) const;
    std::vector<LinkConnection> connections() const;
    // Connections closed since the last call, for a report as they end.
    std::vector<LinkConnection> takeClosed();

    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vornel::bench
