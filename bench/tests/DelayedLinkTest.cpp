/*
 * Tests the delaying relay with real traffic: first between the client library and the Firebird
 * test server, where the number of requests is known, then in front of an echo service in this
 * process, where the bytes are known. Both tests close their client side and wait until the link
 * has seen it before they read the final counts. The last test needs no connection and checks only
 * which server port the options lead to.
 */
#include "bench/DelayedLink.h"
#include "bench/LinkReport.h"

#include "db/FirebirdHandles.h"
#include "support/DatabaseFile.h"
#include "tests/support/TestDatabase.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vornel::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kRoundTrip = 20ms;

// The test server is the default; the echo test passes its own port.
DelayedLink::Settings settings(std::uint16_t serverPort = test::testServerPort()) {
    DelayedLink::Settings s;
    s.roundTrip = kRoundTrip;
    s.serverPort = serverPort;
    return s;
}

// "host:path" of the test database, its host replaced by the link.
std::string throughLink(const std::string& databaseName, const DelayedLink& link) {
    return link.host() + databaseName.substr(databaseName.find(':'));
}

// The link learns of a closed connection some time after the client closes it, so this polls,
// looking at the newest connection only. FAIL leaves just this helper; the calling test records
// the failure and goes on.
void waitUntilClosed(const DelayedLink& link) {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        auto connections = link.connections();
        if (!connections.empty() && !connections.back().open) return;
        std::this_thread::sleep_for(10ms);
    }
    FAIL() << "the link still holds the connection";
}

// Each call of the client library below sends one request and waits for its answer: a
// transaction started, statements run without a cursor, a commit.
TEST(DelayedLinkTest, EachRequestOfTheServerCostsOneRoundTripAndAtLeastItsTime) {
    test::TestDatabase database("delayed_link");
    DelayedLink link(settings());
    {
        db::Attachment attachment;
        attachment.attach(throughLink(database.databaseName(), link),
                          support::loginParameters("SYSDBA", test::testPassword()));
        // Attaching takes a number of round trips that the test does not fix, so they are counted
        // apart and subtracted below.
        const LinkCounts attached = link.total();
        EXPECT_GT(attached.roundTrips, 0);

        constexpr int kStatements = 5;
        const auto started = Clock::now();
        db::Transaction transaction(attachment, {isc_tpb_version3, isc_tpb_write});
        for (int i = 0; i < kStatements; ++i) {
            db::Status status;
            // The block does nothing, so the time measured is nearly all travel.
            isc_dsql_execute_immediate(status.get(), attachment.handle(), transaction.handle(), 0,
                                       "EXECUTE BLOCK AS BEGIN END", 3, nullptr);
            status.check();
        }
        transaction.commit();
        const auto took = Clock::now() - started;

        const LinkCounts sequence = link.total() - attached;
        // Five statements, the start of the transaction and the commit make 7 round trips, which
        // at 20 ms each take at least 140 ms.
        EXPECT_EQ(sequence.roundTrips, kStatements + 2);
        EXPECT_GE(took, sequence.roundTrips * kRoundTrip);
        EXPECT_GT(sequence.bytesToServer, 0);
        EXPECT_GT(sequence.bytesToClient, 0);
    }
    // The attachment went out of scope just above, which closes its connection; the closing time
    // compared below exists only after that.
    waitUntilClosed(link);
    const auto connections = link.connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].counts.roundTrips, link.total().roundTrips);
    EXPECT_GE(connections[0].closed - connections[0].opened, connections[0].counts.roundTrips * kRoundTrip);
}

// A loopback echo service behind the link: what goes through comes back byte for byte.
class EchoService {
public:
    // The address is left with port 0, so the system picks a free port and getsockname tells
    // which. Listening starts before the thread does, so a client can connect as soon as the
    // constructor returns. The thread serves a single connection and ends with it.
    EchoService() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("echo service: no socket");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            char buffer[8192];
            for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;)
                for (ssize_t sent = 0; sent < n;) {
                    // send may take only part of the data, so the loop goes on from where it
                    // stopped. MSG_NOSIGNAL turns a closed peer into an error return; the signal
                    // would end the whole test program.
                    ssize_t m = ::send(peer, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                    if (m <= 0) break;
                    sent += m;
                }
            ::close(peer);
        });
    }
    // The shutdown wakes a thread still waiting in accept, so join returns even if no client ever
    // came. The listener is closed only after the join, when the thread no longer uses it.
    ~EchoService() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

TEST(DelayedLinkTest, BytesArriveIntactInOrderAndLate) {
    EchoService echo;
    DelayedLink link(settings(echo.port()));

    // 1 MiB is far more than any buffer in this test, so the data has to pass in many pieces.
    std::string sent(1 << 20, '\0');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>((i * 7919) >> 3);

    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(link.port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    const auto started = Clock::now();
    // Writing needs a thread of its own, as the echo comes back while data is still being sent. If
    // nobody read it, the buffers on the way could fill up and block both sides. Shutting down the
    // sending side then tells the echo service that no more will come.
    std::thread writer([&] {
        for (size_t done = 0; done < sent.size();) {
            ssize_t n = ::send(client, sent.data() + done, sent.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::shutdown(client, SHUT_WR);
    });
    std::string received;
    Clock::duration firstByte{};
    char buffer[65536];
    // Ends when recv returns 0: the echo service has seen the end of the data and closed its side,
    // and that has come back through the link.
    for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;) {
        if (received.empty()) firstByte = Clock::now() - started;
        received.append(buffer, static_cast<size_t>(n));
    }
    writer.join();
    ::close(client);

    // The first byte has to go to the service and back, so it bears the delay of both directions,
    // one whole round trip.
    EXPECT_GE(firstByte, kRoundTrip);
    ASSERT_EQ(received.size(), sent.size());
    // Compared as a truth value, so that a failure does not print two strings of 1 MiB.
    EXPECT_TRUE(received == sent) << "bytes changed or out of order";
    waitUntilClosed(link);
    // The service returns just what it gets, so both directions must count the same 1,048,576
    // bytes.
    EXPECT_EQ(link.total().bytesToServer, static_cast<std::int64_t>(sent.size()));
    EXPECT_EQ(link.total().bytesToClient, static_cast<std::int64_t>(sent.size()));
}

// A link that led to 3050 while the tests ran on another server would measure the wrong one.
TEST(DelayedLinkTest, LeadsToTheTestServerUnlessToldOtherwise) {
    EXPECT_EQ(linkSettingsFrom(Options({"--rtt", "20"}, {})).serverPort, test::testServerPort());
    EXPECT_EQ(linkSettingsFrom(Options({"--rtt", "20", "--server-port", "3999"}, {})).serverPort, 3999);
}

} // namespace
} // namespace vornel::bench
