/*
 * Connects the command line, the delayed link and the reports. Options become link settings, and
 * the link's counters become text lines or one more figure of a run.
 */
#include "bench/LinkReport.h"

#include "bench/Server.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace vornel::bench {

DelayedLink::Settings linkSettingsFrom(const Options& options) {
    DelayedLink::Settings settings;
    const double milliseconds = options.number("rtt", 0);
    // NaN < 0 is false, so the comparison alone would let NaN through to the rounding.
    if (milliseconds < 0 || !std::isfinite(milliseconds)) throw std::runtime_error("--rtt must not be negative");
    // Kept in whole microseconds: 0.25 ms becomes 250, 20 ms becomes 20000.
    settings.roundTrip = std::chrono::microseconds(std::llround(milliseconds * 1000.0));
    // The link leads to the test server's port unless told otherwise.
    const long long port = options.integer("server-port", testServerPort());
    // Checked before the cast to 16 bits, which would turn 65536 into 0.
    if (port < 1 || port > 65535) throw std::runtime_error("--server-port must lie in 1..65535");
    settings.serverPort = static_cast<std::uint16_t>(port);
    return settings;
}

std::optional<DelayedLink::Settings> linkAsked(const Options& options) {
    // Presence decides, not the value: --rtt 0 still gives a link, one with no added delay.
    if (!options.has("rtt")) return std::nullopt;
    return linkSettingsFrom(options);
}

void writeLinkCounts(std::ostream& out, const LinkCounts& counts) {
    out << "round_trips " << counts.roundTrips << "\nbytes_to_server " << counts.bytesToServer
        << "\nbytes_to_client " << counts.bytesToClient << "\nconnections " << counts.connections << "\n";
}

void printLinkConnection(std::ostream& out, const LinkConnection& connection) {
    out << "connection " << connection.number << ": " << connection.counts.roundTrips << " round trips, "
        << connection.counts.bytesToServer << " bytes to the server, " << connection.counts.bytesToClient
        << " to the client";
    // An open connection has no closing time yet, so no duration is printed.
    if (!connection.open)
        out << ", open "
            << std::chrono::duration<double>(connection.closed - connection.opened).count() << " s";
    out << "\n";
}

void addRoundTrips(Figures& figures, const DelayedLink& link) {
    using Clock = std::chrono::steady_clock;
    // A run that failed before its clock stopped has no stretch to count.
    if (!figures.count("run_started_ns") || !figures.count("run_ended_ns")) return;
    // The figures hold nanoseconds since the steady clock's epoch, so they convert straight back
    // to time points that the link can compare with its own.
    auto at = [&](const char* key) { return Clock::time_point(std::chrono::nanoseconds(figures.at(key))); };
    figures["link_round_trips"] = link.roundTripsBetween(at("run_started_ns"), at("run_ended_ns"));
}

std::string describeLink(const DelayedLink& link, const DelayedLink::Settings& settings) {
    std::ostringstream out;
    out << "round trip " << static_cast<double>(settings.roundTrip.count()) / 1000.0 << " ms ("
        << link.host() << ")";
    return out.str();
}

} // namespace vornel::bench
