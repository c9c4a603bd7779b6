/*
 * Turns finished trials into text for a person to read: a block of figures for one trial, and a
 * summary over the trials of one fault kind. Both printers describe a fault with the same words
 * and ask the outcome itself whether it failed, so a trial marked FAILED in its block is also
 * counted as failed in the summary. The summary adds up its figures first, then picks one failed
 * trial and lists what was lost in it.
 */
#include "bench/FaultReport.h"

#include "db/TextCodec.h"

#include <iomanip>
#include <map>
#include <sstream>

namespace vornel::bench {
namespace {

// A disk limit is looked at first, so a fault that has one is described by it whatever its kind
// says. The kill time is held in milliseconds and shown as seconds with three decimals: 1234 gives
// "killed after 1.234 s".
std::string faultText(const Fault& fault) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3);
    if (fault.diskBytes) text << "journal on a " << *fault.diskBytes << "-byte tmpfs";
    else if (!fault.after) text << "no fault";
    else
        text << (fault.kind == FaultKind::Server ? "server" : "program") << " killed after "
             << static_cast<double>(fault.after->count()) / 1000 << " s";
    return text.str();
}

// The map sorts the statuses as text, not as numbers, so "10" comes before "2". Three killed runs
// and two that ended with 0 give "-1 x3, 0 x2".
std::string statuses(const std::map<std::string, int>& counts) {
    std::string text;
    for (const auto& [status, n] : counts) text += (text.empty() ? "" : ", ") + status + " x" + std::to_string(n);
    return text;
}

} // namespace

void printTrial(std::ostream& out, const TrialOutcome& t) {
    out << faultKindName(t.fault.kind) << " " << t.number << ": " << faultText(t.fault)
        << (t.fault.after && !t.struck ? " (the run had ended)" : "") << "; run exit "
        << t.runExit << " after " << std::fixed << std::setprecision(2) << t.runSeconds << " s";
    if (t.runRoundTrips) out << ", " << *t.runRoundTrips << " round trips";
    if (!t.runMessage.empty()) out << " (" << t.runMessage << ")";
    // The two fixed decimals set for the run's seconds still hold on the stream here. Waits
    // shorter than 0.05 s are left out of the line.
    if (t.attachmentLingered >= 0.05)
        out << "; its attachment ended " << t.attachmentLingered << " s later";
    out << "\n    changed " << t.coverage.changed << " values";
    if (t.coverage.scrapGone) out << " and deleted " << t.coverage.scrapGone << " scrap lines";
    out << "; journal: " << (t.journalFound ? std::to_string(t.journalRows) + " rows" : std::string("none"));
    if (t.tornRows) out << " (+" << t.tornRows << " torn)";
    out << ", missing " << t.coverage.missing.size() << " values";
    if (t.coverage.scrapGone) out << " and " << t.coverage.scrapGone - t.coverage.scrapJournaled << " scrap lines";
    if (!t.journalProblem.empty()) out << ", unreadable: " << t.journalProblem;
    // A dash stands for an undo that was not run because there was no journal; it is not an exit
    // status.
    out << "; undo exit " << (t.undoExit ? std::to_string(*t.undoExit) : std::string("-"));
    if (t.undoRoundTrips) out << " (" << *t.undoRoundTrips << " round trips)";
    out        << "; after undo " << t.afterUndo.size() << " differences" << (t.failed() ? "  FAILED" : "") << "\n";
    // The values the undo left wrong tell more than the scrap lines every run deletes.
    const std::size_t shown = 5;
    for (std::size_t i = 0; i < t.afterUndo.values.size() && i < shown; ++i)
        out << "    after undo: " << describe(t.afterUndo.values[i]) << " (before -> after undo)\n";
    if (t.afterUndo.values.size() > shown) out << "    ...\n";
}

void printFaultSummary(std::ostream& out, FaultKind kind, const std::vector<TrialOutcome>& trials) {
    std::size_t changed = 0, journaled = 0, missing = 0, otherBefore = 0, scrapGone = 0,
                scrapJournaled = 0, missingTrials = 0, undoFailed = 0, failed = 0, struck = 0;
    std::map<std::string, int> runExits, undoExits;
    const TrialOutcome* firstFailed = nullptr;
    for (const TrialOutcome& t : trials) {
        changed += t.coverage.changed;
        journaled += t.coverage.journaled;
        missing += t.coverage.missing.size();
        otherBefore += t.coverage.otherBefore;
        scrapGone += t.coverage.scrapGone;
        scrapJournaled += t.coverage.scrapJournaled;
        // The comparison gives 0 or 1, so this counts trials, while `missing` above adds up the
        // values themselves.
        missingTrials += t.missing() != 0;
        undoFailed += !t.afterUndo.empty();
        failed += t.failed();
        struck += t.struck;
        ++runExits[std::to_string(t.runExit)];
        ++undoExits[t.undoExit ? std::to_string(*t.undoExit) : "none (no journal)"];
        // This is the fallback choice, the earliest failure of whatever sort; the loop below may
        // replace it. The pointer goes into the caller's vector, which does not change while the
        // summary is printed.
        if (t.failed() && !firstFailed) firstFailed = &t;
    }
    // A trial that lost values tells more than one where only scrap lines are missing.
    for (const TrialOutcome& t : trials)
        if (!t.coverage.missing.empty() || !t.afterUndo.values.empty()) {
            firstFailed = &t;
            break;
        }
    // The list must hold at least the run without a fault: the number of faults is its size less
    // one, and for an empty list that unsigned subtraction would wrap round to a huge number.
    out << "\n" << faultKindName(kind) << ": " << trials.size() << " trials (the first without a fault)\n"
        << "  faults that struck a running run:  " << struck << " of " << trials.size() - 1 << "\n"
        << "  run exit statuses:                 " << statuses(runExits) << "\n"
        << "  values changed in the database:    " << changed << ", and scrap lines deleted: " << scrapGone << "\n"
        << "  values journaled:                  " << journaled << ", scrap lines: " << scrapJournaled << "\n"
        << "  values missing from the journal:   " << missing << ", scrap lines: " << scrapGone - scrapJournaled
        << " (in " << missingTrials << " trials)\n"
        << "  journaled with another value before: " << otherBefore << "\n"
        << "  undo exit statuses:                " << statuses(undoExits) << "\n"
        << "  trials where the state after undo differs from before: " << undoFailed << "\n"
        << "  trials failed:                     " << failed << " of " << trials.size() << "\n";
    if (!firstFailed) return;
    const TrialOutcome& t = *firstFailed;
    out << "  first failed trial (one with values lost, where there is one): " << faultKindName(kind) << " " << t.number << " (" << faultText(t.fault)
        << ", run exit " << t.runExit << ")\n";
    const std::size_t shown = 15;
    // The counter goes up for each entry, printed or not, so after a loop it tells how many there
    // were.
    std::size_t n = 0;
    for (const ValueChange& m : t.coverage.missing)
        if (n++ < shown) out << "    not journaled: " << describe(m) << "\n";
    // The count starts again and then runs on through the next three loops, which share one limit
    // of 15 lines. With 12 values and 6 scrap lines gone, 12 and 3 are printed and the last line
    // says "3 more".
    n = 0;
    for (const ValueChange& v : t.afterUndo.values)
        if (n++ < shown) out << "    after undo: " << describe(v) << " (before -> after undo)\n";
    for (const std::string& row : t.afterUndo.scrapGone)
        if (n++ < shown) out << "    after undo: scrap line gone: " << row << "\n";
    for (const std::string& row : t.afterUndo.scrapAdded)
        if (n++ < shown) out << "    after undo: scrap line added: " << row << "\n";
    if (n > shown) out << "    ... " << n - shown << " more\n";
}

} // namespace vornel::bench
