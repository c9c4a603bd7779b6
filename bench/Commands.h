#pragma once

#include <string>
#include <vector>

namespace vornel::bench {

// Each command takes the arguments after its name and returns the exit status.

// Builds a synthetic store database on the test server.
int generateCommand(const std::vector<std::string>& args);
// Runs one full correction on a database and prints its figures as "key value" lines.
int correctCommand(const std::vector<std::string>& args);
// Compares the balances and totals of two databases row by row.
int compareCommand(const std::vector<std::string>& args);
// Runs the set-based floor script on a database and prints its wall time.
int floorCommand(const std::vector<std::string>& args);
// Generates, copies, runs both write strategies, compares and reports.
int runCommand(const std::vector<std::string>& args);
// Posting clients at full speed without a run and during one; reports lost postings,
// failed runs, retries, the run's wall time and the clients' posting latency.
int liveCommand(const std::vector<std::string>& args);
// Runs the correction program with a fault (the program killed, its server killed, its
// journal's disk full) at random points and checks that every value it changed is in its
// journal and that undoing the journal brings the state before the run back.
int faultsCommand(const std::vector<std::string>& args);
// Runs a delayed link to the server in the foreground until stopped or its time is up and
// prints the round trips and bytes that crossed it.
int linkCommand(const std::vector<std::string>& args);

} // namespace vornel::bench
