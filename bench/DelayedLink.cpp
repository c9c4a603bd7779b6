/*
 * Relays TCP connections between a loopback port and a server, delaying both directions and
 * counting the traffic. The constructor binds the port and starts one thread in State::run(),
 * which polls the sockets, lets serve() move bytes through each relay's two delay lines, and takes
 * new clients with acceptAll(). That thread alone touches the relays while it runs; the connection
 * records, answer times and list of closed connections are shared with callers under the mutex.
 * stop() wakes the thread through a pipe, joins it, and only then closes the relays that are left.
 */
#include "bench/DelayedLink.h"

#include "bench/DelayLine.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vornel::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error("link: " + what + ": " + std::strerror(errno));
}

// Owns one file descriptor; -1 means it holds none. A move leaves -1 behind, so the moved-from
// object closes nothing.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Each delayed chunk goes out as it falls due, not held back to fill a segment.
void setNoDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Takes only a dotted IPv4 address: inet_pton resolves no names, so "localhost" throws.
sockaddr_in address(const std::string& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("link: not an IPv4 address: " + ip);
    return a;
}

// Loopback only: the link is a measuring device, not a service.
Descriptor listenOnLoopback(std::uint16_t port) {
    Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) throw systemError("socket");
    int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = address("127.0.0.1", port);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw systemError("bind 127.0.0.1:" + std::to_string(port));
    if (::listen(listener.get(), 64) != 0) throw systemError("listen");
    // acceptAll() accepts until the call fails, so on a blocking listener it would hang after the
    // last waiting client.
    setNonBlocking(listener.get());
    return listener;
}

// With port 0 the system picks the port at bind, so the real number has to be asked of the socket.
std::uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) throw systemError("getsockname");
    return ntohs(a.sin_port);
}

} // namespace

LinkCounts LinkCounts::operator-(const LinkCounts& earlier) const {
    return {roundTrips - earlier.roundTrips, bytesToServer - earlier.bytesToServer,
            bytesToClient - earlier.bytesToClient, connections - earlier.connections};
}

// One client connection and the one it opened to the server.
struct Relay {
    Relay(Descriptor clientSocket, Descriptor serverSocket, std::chrono::nanoseconds halfTrip, size_t index)
        : client(std::move(clientSocket)), server(std::move(serverSocket)),
          up(client.get(), server.get(), halfTrip), down(server.get(), client.get(), halfTrip),
          index(index) {}
    // The sockets stand before the delay lines because members are initialised in this order: up
    // and down take their descriptors from client and server, not from the constructor's
    // moved-from parameters.
    Descriptor client;
    Descriptor server;
    DelayLine up;   // client to server
    DelayLine down; // server to client
    bool clientSpoke = false;
    bool failed = false;
    size_t index;   // into the list of connections
};

struct DelayedLink::State {
    Settings settings;
    std::chrono::nanoseconds halfTrip;
    Descriptor listener;
    std::uint16_t port = 0;
    int wake[2] = {-1, -1};
    std::thread thread;

    mutable std::mutex mutex; // guards what follows
    std::vector<LinkConnection> connections;
    std::vector<Clock::time_point> answers; // when each round trip's answer came
    std::vector<size_t> closedUnreported;

    std::list<Relay> relays; // the relay thread's alone

    ~State() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }

    void run();
    void acceptAll();
    void serve(Relay& relay, short clientEvents, short serverEvents);
    void close(Relay& relay);
};

void DelayedLink::State::acceptAll() {
    for (;;) {
        int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        Descriptor client(fd);
        Descriptor server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = address(settings.serverAddress, settings.serverPort);
        // A refused server: the client sees its connection closed, as over a real link.
        if (server.get() < 0 || ::connect(server.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            continue;
        for (int s : {client.get(), server.get()}) {
            // Only now, so that the connect above could wait for its result; from here on one slow
            // peer must not hold up the thread all relays share.
            setNonBlocking(s);
            setNoDelay(s);
        }
        size_t index;
        {
            std::lock_guard lock(mutex);
            // Records are never removed, so this index stays valid after the relay is gone.
            index = connections.size();
            LinkConnection c;
            c.number = static_cast<int>(index) + 1;
            c.counts.connections = 1;
            c.opened = Clock::now();
            connections.push_back(c);
        }
        relays.emplace_back(std::move(client), std::move(server), halfTrip, index);
    }
}

void DelayedLink::State::serve(Relay& relay, short clientEvents, short serverEvents) {
    const short readable = POLLIN | POLLHUP | POLLERR;
    auto now = Clock::now();
    size_t bytes = 0;
    // poll reports a hang-up or error even when not asked for, so the wantsRead() check is what
    // keeps a line whose end was read from being read again and queuing a second end.
    if ((clientEvents & readable) && relay.up.wantsRead()) {
        auto r = relay.up.read(now, bytes);
        if (r == DelayLine::Read::Failed) relay.failed = true;
        if (r == DelayLine::Read::Data) {
            relay.clientSpoke = true;
            std::lock_guard lock(mutex);
            connections[relay.index].counts.bytesToServer += static_cast<std::int64_t>(bytes);
        }
    }
    if ((serverEvents & readable) && relay.down.wantsRead()) {
        auto r = relay.down.read(now, bytes);
        if (r == DelayLine::Read::Failed) relay.failed = true;
        if (r == DelayLine::Read::Data) {
            std::lock_guard lock(mutex);
            LinkCounts& counts = connections[relay.index].counts;
            counts.bytesToClient += static_cast<std::int64_t>(bytes);
            // Only the first server bytes after client bytes count. Client reads of 100 and 50
            // bytes, then server reads of 800 and 200, make one round trip: the 800 clears the
            // flag, so the 200 adds bytes only. A server that speaks first adds none.
            if (relay.clientSpoke) {
                ++counts.roundTrips;
                // The time the answer reached the link, half a trip before it is due at the
                // client. One thread appends from a steady clock, so the list stays sorted, as
                // roundTripsBetween() needs.
                answers.push_back(now);
            }
            relay.clientSpoke = false;
        }
    }
    now = Clock::now();
    if (!relay.up.deliver(now) || !relay.down.deliver(now)) relay.failed = true;
}

// Only records the end; the sockets close when the caller destroys the Relay.
void DelayedLink::State::close(Relay& relay) {
    std::lock_guard lock(mutex);
    LinkConnection& c = connections[relay.index];
    c.open = false;
    c.closed = Clock::now();
    closedUnreported.push_back(relay.index);
}

void DelayedLink::State::run() {
    std::vector<pollfd> fds;
    for (;;) {
        auto now = Clock::now();
        fds.clear();
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({listener.get(), POLLIN, 0});
        std::optional<Clock::time_point> next;
        auto earliest = [&](std::optional<Clock::time_point> t) {
            if (t && (!next || *t < *next)) next = t;
        };
        for (Relay& r : relays) {
            short clientEvents = static_cast<short>((r.up.wantsRead() ? POLLIN : 0) |
                                                    (r.down.wantsWrite(now) ? POLLOUT : 0));
            short serverEvents = static_cast<short>((r.down.wantsRead() ? POLLIN : 0) |
                                                    (r.up.wantsWrite(now) ? POLLOUT : 0));
            // A descriptor with nothing to wait for is left out, or its hang-up would spin.
            fds.push_back({clientEvents ? r.client.get() : -1, clientEvents, 0});
            // poll skips a slot holding -1 and reports no events for it. The slot is still pushed
            // to keep the numbering: 0 and 1 are the pipe and the listener, 2 and 3 the first
            // relay, 4 and 5 the second.
            fds.push_back({serverEvents ? r.server.get() : -1, serverEvents, 0});
            earliest(r.up.nextDue(now));
            earliest(r.down.nextDue(now));
        }
        // With no chunk to wait for, the thread wakes after a second. With one due in 25 ms the
        // wait becomes 0 s and 25,000,000 ns; chunks already due wait on POLLOUT instead.
        timespec wait{1, 0};
        if (next) {
            auto left = std::max(std::chrono::nanoseconds(0), *next - now);
            wait.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            wait.tv_nsec = static_cast<long>(left.count() % 1000000000);
        }
        if (::ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        size_t i = 2;
        for (auto it = relays.begin(); it != relays.end(); i += 2) {
            serve(*it, fds[i].revents, fds[i + 1].revents);
            // A normal end needs both directions: after one side's shutdown the other may still be
            // sending.
            if (it->failed || (it->up.finished() && it->down.finished())) {
                close(*it);
                it = relays.erase(it);
            } else {
                ++it;
            }
        }
        // Last, because a relay added earlier would have no slots in fds and the loop above would
        // read past its end.
        if (fds[1].revents & POLLIN) acceptAll();
    }
}

DelayedLink::DelayedLink(const Settings& settings) : state_(std::make_unique<State>()) {
    state_->settings = settings;
    // Converted before halving, so an odd count keeps its half: 25 microseconds give 12,500 ns
    // each way.
    state_->halfTrip = std::chrono::duration_cast<std::chrono::nanoseconds>(settings.roundTrip) / 2;
    state_->listener = listenOnLoopback(settings.listenPort);
    state_->port = boundPort(state_->listener.get());
    if (::pipe2(state_->wake, O_CLOEXEC) != 0) throw systemError("pipe");
    state_->thread = std::thread([s = state_.get()] { s->run(); });
}

DelayedLink::~DelayedLink() { stop(); }

void DelayedLink::stop() {
    // After the first stop the thread is no longer joinable, so a second call, such as the
    // destructor's, returns here.
    if (!state_->thread.joinable()) return;
    char c = 0;
    (void)!::write(state_->wake[1], &c, 1);
    state_->thread.join();
    // With the thread joined, its list can be used from here. Connections cut off by the stop are
    // recorded as closed too, so takeClosed() still reports them.
    for (Relay& r : state_->relays) state_->close(r);
    state_->relays.clear();
}

std::uint16_t DelayedLink::port() const { return state_->port; }

std::string DelayedLink::host() const { return "127.0.0.1/" + std::to_string(state_->port); }

LinkCounts DelayedLink::total() const {
    std::lock_guard lock(state_->mutex);
    LinkCounts sum;
    for (const LinkConnection& c : state_->connections) {
        sum.roundTrips += c.counts.roundTrips;
        sum.bytesToServer += c.counts.bytesToServer;
        sum.bytesToClient += c.counts.bytesToClient;
        sum.connections += c.counts.connections;
    }
    return sum;
}

std::int64_t DelayedLink::roundTripsBetween(Clock::time_point from, Clock::time_point to) const {
    std::lock_guard lock(state_->mutex);
    const auto& a = state_->answers;
    // Both ends count: with answers at 10, 20, 20 and 30, the range 20 to 30 runs from position 1
    // to 4 and gives 3.
    return std::upper_bound(a.begin(), a.end(), to) - std::lower_bound(a.begin(), a.end(), from);
}

std::vector<LinkConnection> DelayedLink::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

std::vector<LinkConnection> DelayedLink::takeClosed() {
    std::lock_guard lock(state_->mutex);
    std::vector<LinkConnection> closed;
    for (size_t index : state_->closedUnreported) closed.push_back(state_->connections[index]);
    state_->closedUnreported.clear();
    return closed;
}

} // namespace vornel::bench
