/*
 * Chooses a benchmark command by the first argument and hands it the rest. What the command
 * returns becomes the exit status; a missing or unknown command gives 2, and an exception gives 1
 * with its message on standard error.
 */
#include "bench/Commands.h"

#include <exception>
#include <iostream>

namespace {

// Only text: main checks none of the options named here but passes them on, so a change to a
// command's options has to be repeated here by hand.
void usage() {
    std::cerr <<
        "usage: vornel-bench COMMAND [options]\n"
        "  run       generate, copy, correct with both write strategies, compare, report\n"
        "            --warehouses W --products P --lines D --drift F --seed N\n"
        "            [--no-forced-writes] [--keep] [--journal-cost] [--dir FOLDER] [--backup FILE.fbk]\n"
        "            [--only every-row|changed-only] [--no-floor]\n"
        "  live      settle a copy, then posting clients alone, during one correction, and\n"
        "            the correction alone on a fresh copy; the size options and --backup,\n"
        "            [--clients K] [--baseline-seconds S] [--product ID] [--lendings F]\n"
        "            [--runs N] [--time-limit S] [--keep-drift] [--hot N] [--plant-drift]\n"
        "            [--program PATH]\n"
        "  faults    --kind client,server,disk --trials N: the correction program killed,\n"
        "            its server killed, its journal's disk full at random points; every\n"
        "            changed value journaled, every undo back to the state before; the size\n"
        "            options and --backup, [--program PATH] [--time-limit S] [--trial-seed N]\n"
        "            [--firebird-root DIR]: the killed server's Firebird tree (Debian's 3.0 without)\n"
        "  link      --rtt MS [--port P] [--seconds S] [--count-file FILE] [--server-port P]:\n"
        "            a relay on 127.0.0.1 to the server, each direction delayed by half the\n"
        "            round trip; prints round trips and bytes per connection and in total\n"
        "  generate  build one database: the size options above, --dir FOLDER [--name STEM]\n"
        "  correct   --definition FILE --strategy every-row|changed-only [--product ID]\n"
        "            [--timeline FILE]\n"
        "  compare   --a FILE --b FILE (connection definition files)\n"
        "  floor     --definition FILE: the set-based script in one transaction, timed\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    std::string command = argv[1];
    // The program's name and the command are left out: "vornel-bench link --rtt 20" passes "--rtt"
    // and "20". A command without options gets an empty list.
    std::vector<std::string> args(argv + 2, argv + argc);
    // Progress shows as it happens, also when the output goes to a file.
    std::cout.setf(std::ios::unitbuf);
    // An exception that nobody catches may end the program without unwinding the stack. Caught
    // here, it lets the destructors of the command's objects run first, and with them any cleanup
    // they do.
    try {
        // Names must match exactly, case included; "Run" matches no line and ends at the usage
        // text.
        if (command == "run") return vornel::bench::runCommand(args);
        if (command == "live") return vornel::bench::liveCommand(args);
        if (command == "faults") return vornel::bench::faultsCommand(args);
        if (command == "link") return vornel::bench::linkCommand(args);
        if (command == "generate") return vornel::bench::generateCommand(args);
        if (command == "correct") return vornel::bench::correctCommand(args);
        if (command == "compare") return vornel::bench::compareCommand(args);
        if (command == "floor") return vornel::bench::floorCommand(args);
        usage();
        return 2;
    } catch (const std::exception& e) {
        // The command's name goes in front, so that a message in a log of several runs can be told
        // apart.
        std::cerr << "vornel-bench " << command << ": " << e.what() << "\n";
        return 1;
    }
}
