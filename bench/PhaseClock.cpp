/*
 * Sorts the time of a correction run by phase, and its SQL statements by phase and kind. Both
 * share one current phase: entering a phase closes the wall time of the one before, and a
 * statement reported meanwhile is tallied under it. start comes first and stop last, since a
 * stretch joins the wall times only when it is closed.
 */
#include "bench/PhaseClock.h"

namespace vornel::bench {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    size_t first = s.find_first_not_of(" \r\n\t");
    return first != std::string_view::npos && s.substr(first).rfind(prefix, 0) == 0;
}

} // namespace

StatementKind classify(std::string_view sql) {
    // Searched for anywhere in the text, unlike the prefixes below, which must come first after
    // any white space.
    if (sql.find("RDB$VIEW_RELATIONS") != std::string_view::npos) return StatementKind::ViewLookup;
    if (startsWith(sql, "DROP VIEW")) return StatementKind::DropView;
    if (startsWith(sql, "CREATE VIEW")) return StatementKind::CreateView;
    if (startsWith(sql, "SELECT PROD_ID, SUM(QTY)")) return StatementKind::SumQuery;
    // A balance is overwritten, or corrected by the difference its pass saw.
    if (startsWith(sql, "UPDATE STORE_QTY SET NOW_QTY = ? WHERE") ||
        startsWith(sql, "UPDATE STORE_QTY SET LEND_QTY = ? WHERE") ||
        startsWith(sql, "UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + ? WHERE") ||
        startsWith(sql, "UPDATE STORE_QTY SET LEND_QTY = COALESCE(LEND_QTY, 0) + ? WHERE"))
        return StatementKind::BalanceWrite;
    return StatementKind::Other;
}

const char* phaseName(Phase phase) {
    switch (phase) {
    case Phase::Preparation: return "preparation";
    case Phase::LentPasses: return "lent_passes";
    case Phase::LentRollUp: return "lent_rollup";
    case Phase::OnHandPasses: return "onhand_passes";
    case Phase::OnHandRollUp: return "onhand_rollup";
    }
    return "?";
}

const char* kindName(StatementKind kind) {
    switch (kind) {
    case StatementKind::ViewLookup: return "lookup";
    case StatementKind::DropView: return "drop";
    case StatementKind::CreateView: return "create";
    case StatementKind::SumQuery: return "sum";
    case StatementKind::BalanceWrite: return "write";
    case StatementKind::Other: return "other";
    }
    return "?";
}

void PhaseClock::start() {
    current_ = Phase::Preparation;
    since_ = Clock::now();
    running_ = true;
}

// One clock reading ends the old stretch and begins the new, so no time falls between phases.
// Entering a phase again adds to its earlier time.
void PhaseClock::enter(Phase phase) {
    auto now = Clock::now();
    if (running_) wall_[index(current_)] += now - since_;
    current_ = phase;
    since_ = now;
}

// A second stop adds nothing, because the first cleared running_.
void PhaseClock::stop() {
    if (running_) wall_[index(current_)] += Clock::now() - since_;
    running_ = false;
}

// Does not look at running_: a statement reported before start or after stop still counts, under
// the phase current then.
void PhaseClock::statement(std::string_view sql, std::chrono::nanoseconds took) {
    Tally& t = tallies_[index(current_)][static_cast<size_t>(classify(sql))];
    ++t.count;
    t.time += took;
}

// A stretch still open is left out until enter or stop closes it.
std::chrono::nanoseconds PhaseClock::total() const {
    std::chrono::nanoseconds sum{0};
    for (auto w : wall_) sum += w;
    return sum;
}

} // namespace vornel::bench
