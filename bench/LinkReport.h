#pragma once

#include "bench/DelayedLink.h"
#include "bench/Options.h"
#include "bench/Report.h"

#include <optional>
#include <ostream>

namespace vornel::bench {

// --rtt MS (fractions allowed) and --server-port P of the commands that measure through
// a link; no --rtt, no link.
DelayedLink::Settings linkSettingsFrom(const Options& options);
std::optional<DelayedLink::Settings> linkAsked(const Options& options);

// "round_trips N" and the others as `key value` lines.
void writeLinkCounts(std::ostream& out, const LinkCounts& counts);
// One line: a connection's number, round trips, bytes each way and how long it was open.
void printLinkConnection(std::ostream& out, const LinkConnection& connection);
// Adds the round trips of a measured run (between its `run_started_ns` and
// `run_ended_ns`, on the machine's monotonic clock) to its figures.
void addRoundTrips(Figures& figures, const DelayedLink& link);
// "round trip 20 ms (127.0.0.1/PORT)".
std::string describeLink(const DelayedLink& link, const DelayedLink::Settings& settings);

} // namespace vornel::bench
