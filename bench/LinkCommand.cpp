/*
 * Runs a delaying relay to a database server until a signal arrives or the time is up. The stop
 * signals are blocked before the link exists, then polled in a loop that also prints ended
 * connections and rewrites the count file. After the link is stopped, the remaining connections
 * and the totals are reported once more.
 */
#include "bench/Commands.h"
#include "bench/DelayedLink.h"
#include "bench/LinkReport.h"
#include "bench/Options.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace vornel::bench {
namespace {

// Rewritten as connections end, so a script can read it while the link still runs.
void writeCountFile(const std::string& file, const LinkCounts& counts) {
    if (file.empty()) return;
    // The counts go to a second file that is then renamed over the first, so a reader finds either
    // the old counts or the new ones, not half a file.
    const std::string partial = file + ".part";
    {
        std::ofstream out(partial, std::ios::trunc);
        writeLinkCounts(out, counts);
        if (!out) throw std::runtime_error("cannot write " + partial);
    }
    if (std::rename(partial.c_str(), file.c_str()) != 0) throw std::runtime_error("cannot write " + file);
}

} // namespace

int linkCommand(const std::vector<std::string>& args) {
    Options options(args, {});
    if (!options.has("rtt")) throw std::runtime_error("--rtt is required");
    DelayedLink::Settings settings = linkSettingsFrom(options);
    settings.listenPort = static_cast<std::uint16_t>(options.integer("port", 0));
    // Bounded even when nobody stops it.
    const double seconds = options.number("seconds", 3600);
    if (seconds <= 0) throw std::runtime_error("--seconds must be positive");
    const std::string countFile = options.text("count-file", "");

    // SIGINT and SIGTERM are taken here, in turn, rather than by a handler; the relay
    // thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DelayedLink link(settings);
    // Written once before any wait, so the file exists even if no connection ever ends.
    writeCountFile(countFile, link.total());
    std::cout << "link " << link.host() << " -> " << settings.serverAddress << ":" << settings.serverPort
              << ", round trip " << static_cast<double>(settings.roundTrip.count()) / 1000.0
              << " ms; database names through it: " << link.host() << ":/path/to/file.fdb\n";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int signal = 0;
    while (signal <= 0 && std::chrono::steady_clock::now() < deadline) {
        timespec tick{0, 200'000'000};
        // A timeout returns -1, which keeps the loop going. The 200 ms tick bounds how late an
        // ended connection or the deadline is noticed.
        signal = sigtimedwait(&stopSignals, nullptr, &tick);
        auto closed = link.takeClosed();
        for (const LinkConnection& c : closed) printLinkConnection(std::cout, c);
        if (!closed.empty()) writeCountFile(countFile, link.total());
    }
    link.stop();
    // Connections may have ended after the loop's last look, so they are collected again after the
    // stop.
    for (const LinkConnection& c : link.takeClosed()) printLinkConnection(std::cout, c);
    const LinkCounts total = link.total();
    writeCountFile(countFile, total);
    std::cout << (signal > 0 ? "stopped" : "time is up") << "; in total:\n";
    writeLinkCounts(std::cout, total);
    return 0;
}

} // namespace vornel::bench
