/*
 * Measures the correction strategies on separate restores of one backup, prints their figures and
 * checks that they leave the same balances. Before each measurement the copy is restored, given
 * its forced-writes setting and flushed to disk. A run with the journal and the floor script
 * follow on copies of their own when the options call for them, and the tables are printed after
 * all measuring is done. strategies, figures and copies run in parallel: one index means the same
 * run in all three. The exit status is 0 only when the comparisons made agree.
 */
#include "bench/Backup.h"
#include "bench/Commands.h"
#include "bench/Compare.h"
#include "bench/DelayedLink.h"
#include "bench/FloorScript.h"
#include "bench/LinkReport.h"
#include "bench/MeasuredRun.h"
#include "bench/Report.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace vornel::bench {
namespace {

// The run's figures; a failed run ends the command with the run's own message.
Figures measureInChild(const ServerDatabase& database, Strategy strategy,
                       const std::optional<std::filesystem::path>& journal = std::nullopt) {
    ChildCorrection run = correctInChild(database, strategy, std::nullopt, std::nullopt,
                                         std::nullopt, journal);
    if (run.exitStatus != 0)
        throw std::runtime_error(std::string("the ") + strategyName(strategy) +
                                 " correction ended with status " + std::to_string(run.exitStatus));
    return run.figures;
}

void printShape(const Shape& shape) {
    std::cout << "\n" << shape.warehouses << " warehouses (one with \"/\") x " << shape.products
              << " products x " << shape.lines << " document lines, drift " << shape.drift
              << ", seed " << shape.seed << ", forced writes " << (shape.forcedWrites ? "on" : "off")
              << "\n\n";
}

} // namespace

int runCommand(const std::vector<std::string>& args) {
    Options options(args, {"no-forced-writes", "keep", "journal-cost", "no-floor"});
    bool keep = options.has("keep");
    WorkFolder folder(options.text("dir", defaultWorkFolder().string()), keep);
    // Declared after the folder and so destroyed before it, while the folder object still exists.
    Databases databases(keep);

    Backup source = reuseOrGenerateBackup(options, folder.path(), databases, std::cout);
    const std::filesystem::path& backup = source.file;
    // The shape comes with the backup, and its forced-writes setting is applied to every copy
    // below.
    Shape shape = source.shape;

    // The measured programs reach their copies through the link, given one; setting up and
    // comparing go direct.
    std::optional<DelayedLink::Settings> linkSettings = linkAsked(options);
    std::optional<DelayedLink> link;
    if (linkSettings) link.emplace(*linkSettings);
    // Without a link the copy's own description is used. The result goes to the measured programs
    // only; copies keeps the direct one.
    auto measured = [&](const ServerDatabase& copy) {
        return link ? reachedThrough(copy, link->host()) : copy;
    };
    auto withRoundTrips = [&](Figures f) {
        if (link) addRoundTrips(f, *link);
        return f;
    };

    // The order matters: the first entry is the baseline of the comparison, and the last one is
    // compared with the floor script. With "only" the list has a single entry, and the two-run
    // comparison is skipped.
    std::vector<Strategy> strategies{Strategy::EveryRow,
                                                   Strategy::ChangedOnly};
    if (options.has("only")) strategies = {parseStrategy(options.text("only", ""))};

    std::vector<Figures> figures;
    std::vector<ServerDatabase> copies;
    for (auto strategy : strategies) {
        const auto& copy = databases.add(describeDatabase(folder.path(), strategyName(strategy)));
        // Each strategy starts from a fresh restore, as a copy that has been corrected would no
        // longer hold the drift to be measured.
        restoreDatabase(backup, copy);
        setForcedWrites(copy, shape.forcedWrites);
        // The restore leaves dirty pages in the page cache; flushing them now keeps their
        // write-back out of the measured commits.
        ::sync();
        // Reads the setting back from the copy instead of repeating what was asked for. The flush
        // shows the line before the long run begins.
        std::cout << strategyName(strategy) << ": restored, forced writes "
                  << (forcedWrites(copy) ? "on" : "off") << ", correcting..." << std::flush;
        figures.push_back(withRoundTrips(measureInChild(measured(copy), strategy)));
        std::cout << " " << static_cast<double>(figures.back()["wall_ns"]) / 1e9 << " s\n";
        // Kept for the row-by-row comparisons at the end, which need the corrected copies.
        copies.push_back(copy);
    }

    // The changed-only run again on a fresh copy, now writing its change journal.
    std::optional<Figures> journaled;
    // Made after the plain runs and held apart from figures, so that it changes neither the table
    // nor the indexes.
    if (options.has("journal-cost")) {
        const auto& copy = databases.add(describeDatabase(folder.path(), "journaled"));
        restoreDatabase(backup, copy);
        setForcedWrites(copy, shape.forcedWrites);
        ::sync();
        std::cout << "changed-only with journal: restored, correcting..." << std::flush;
        journaled = withRoundTrips(measureInChild(measured(copy), Strategy::ChangedOnly, folder.path() / "journal"));
        std::cout << " " << static_cast<double>((*journaled)["wall_ns"]) / 1e9 << " s\n";
    }
    // The floor: the set-based script a DBA would run, on one more copy.
    std::optional<FloorRun> floor;
    // Stays empty without a link, and the floor report then leaves the round trips out.
    std::optional<std::int64_t> floorRoundTrips;
    std::optional<ServerDatabase> floorCopy;
    if (!options.has("no-floor")) {
        floorCopy = databases.add(describeDatabase(folder.path(), "floor"));
        restoreDatabase(backup, *floorCopy);
        setForcedWrites(*floorCopy, shape.forcedWrites);
        ::sync();
        std::cout << "floor script: restored, running..." << std::flush;
        // The script runs through the link like the corrections, so that their wall times can be
        // compared.
        floor = runFloorScript(measured(*floorCopy).definitionFile);
        // The link has carried the earlier runs too, so only the round trips between the script's
        // start and its end are counted.
        if (link) floorRoundTrips = link->roundTripsBetween(floor->started, floor->started + floor->wall);
        std::cout << " " << static_cast<double>(floor->wall.count()) / 1e9 << " s\n";
    }
    // The floor's result against the last correction's; they must agree.
    auto printFloor = [&]() -> bool {
        // No floor run counts as agreement, so that "no-floor" alone does not make the command
        // fail.
        if (!floor) return true;
        std::cout << "\nfloor script (one transaction, " << floor->statements
                  << " statements, one commit): " << static_cast<double>(floor->wall.count()) / 1e9
                  << " s";
        if (floorRoundTrips) std::cout << ", " << *floorRoundTrips << " round trips over the link";
        std::cout << "\n";
        // The strategy's time divided by the script's: 30 s against 6 s prints 5x.
        for (size_t i = 0; i < strategies.size(); ++i)
            std::cout << "  " << strategyName(strategies[i]) << " / floor, wall time: "
                      << static_cast<double>(figures[i]["wall_ns"]) / static_cast<double>(floor->wall.count())
                      << "x\n";
        std::cout << "balances and totals, " << strategyName(strategies.back())
                  << " against the floor script, row by row:\n";
        // Opens both copies directly, not through the link, and checks the last strategy's result
        // only.
        bool same = sameBalances(copies.back().definitionFile, floorCopy->definitionFile, std::cout);
        std::cout << (same ? "identical" : "DIFFERENT") << "\n";
        return same;
    };

    auto printJournalCost = [&] {
        if (!journaled) return;
        // Stays null when "only" chose another strategy; the journal's own counts are then printed
        // without a comparison.
        const Figures* plain = nullptr;
        for (size_t i = 0; i < strategies.size(); ++i)
            if (strategies[i] == Strategy::ChangedOnly) plain = &figures[i];
        // Tested first because the key may be absent, which is printed as 0 values.
        std::int64_t values = journaled->count("journal_values") ? (*journaled)["journal_values"] : 0;
        std::cout << "\njournal: " << values << " values journaled, "
                  << (*journaled)["statements"] << " statements";
        if (plain) {
            double base = static_cast<double>(plain->at("wall_ns"));
            // The extra time as a share of the plain run: 21 s with the journal against 20 s
            // without is 5 %. It is negative when the journaled run happened to be faster.
            double extra = static_cast<double>((*journaled)["wall_ns"]) - base;
            std::cout << " (changed-only without: " << plain->at("statements") << "); wall time "
                      << static_cast<double>((*journaled)["wall_ns"]) / 1e9 << " s vs "
                      << base / 1e9 << " s: " << (base > 0 ? 100.0 * extra / base : 0.0) << " %";
        }
        std::cout << "\n";
    };

    printShape(shape);
    if (link) std::cout << "measured through a link: " << describeLink(*link, *linkSettings) << "\n\n";
    // With one strategy there is no second result to compare, so the exit status depends on the
    // floor comparison alone.
    if (figures.size() == 1) {
        printJournalCost();
        printSingle(std::cout, strategyName(strategies[0]), figures[0]);
        bool agrees = printFloor();
        if (keep) std::cout << "kept in " << folder.path().string() << "\n";
        return agrees ? 0 : 1;
    }
    printComparison(std::cout, figures[0], figures[1]);
    std::cout << "\nbalances and totals after both runs, row by row:\n";
    // Two strategies that are both right must leave the same rows, so a difference makes the
    // command end with status 1.
    bool same = sameBalances(copies[0].definitionFile, copies[1].definitionFile, std::cout);
    std::cout << (same ? "identical" : "DIFFERENT") << "\n";
    // Converted to double before dividing, which keeps the fraction: 9 s against 2 s gives 4.5.
    double ratio = figures[1]["wall_ns"] > 0
                       ? static_cast<double>(figures[0]["wall_ns"]) / static_cast<double>(figures[1]["wall_ns"])
                       : 0;
    std::cout << "every row / changed only, wall time: " << ratio << "x\n";
    printJournalCost();
    // Called before the return and not inside its condition, where a false `same` would skip the
    // call and its report with it.
    bool agrees = printFloor();
    if (keep) std::cout << "kept in " << folder.path().string() << "\n";
    return same && agrees ? 0 : 1;
}

} // namespace vornel::bench
