/*
 * Puts a correction to someone at a terminal and reads one line as the answer. For a single store
 * it first shows counts and a shortened table; for a fleet it names the stores. Both end in the
 * same yes-or-no question, where silence means no.
 */
#include "batch/commands/CorrectionQuestion.h"

#include "batch/report/DriftFormat.h"
#include "batch/report/Plural.h"
#include "batch/console/TerminalText.h"

#include "db/TextCase.h"

#include <set>
#include <string>

namespace vornel::batch {
namespace {

// Enough to see what kind of change it is; the check lists them all.
constexpr size_t kValuesShown = 20;

bool answeredYes(const std::string& question, std::istream& answers, std::ostream& terminal) {
    terminal << question << std::flush;
    std::string answer;
    // At the end of input nobody has pressed Enter, so the line break is written here to keep
    // later output off the question's line.
    if (!std::getline(answers, answer)) {
        terminal << '\n';
        return false;
    }
    // The whole line must match: "Y" and "Yes" pass, "yes please" or "y" with a blank after it do
    // not.
    return db::sameIgnoringCase(answer, "y") || db::sameIgnoringCase(answer, "yes");
}

} // namespace

bool correctionConfirmed(const recount::DriftReport& wouldChange, std::istream& answers, std::ostream& terminal) {
    const auto& drifts = wouldChange.drifts;
    size_t onHand = 0, lent = 0, master = 0;
    std::set<std::string> products;
    for (const recount::Drift& drift : drifts) {
        products.insert(drift.product);
        // A drift without a stockId is one of the product master row; of the others, LEND_QTY is
        // lent and any other column counts as on hand.
        if (!drift.stockId) ++master;
        else if (drift.column == "LEND_QTY") ++lent;
        else ++onHand;
    }
    terminal << "The correction would change " << counted(drifts.size(), "value") << " of "
             << counted(products.size(), "product") << ": " << onHand << " on hand and " << lent
             << " lent in STORE_QTY, " << master << " in PRODUCT.\n";
    // A copy, since the report passed in must keep all its drifts: of 23, the table shows 20 and
    // the line below says 3 more.
    recount::DriftReport shown = wouldChange;
    if (shown.drifts.size() > kValuesShown) shown.drifts.resize(kValuesShown);
    writeDriftTable(terminal, shown, recount::DisplayNames());
    if (drifts.size() > kValuesShown)
        terminal << "... and " << drifts.size() - kValuesShown << " more (\"vornel-batch check\" lists them all)\n";
    return answeredYes("Correct " + std::string(drifts.size() == 1 ? "it" : "them") + "? [y/N] ", answers, terminal);
}

bool fleetCorrectionConfirmed(const std::vector<std::string>& stores, std::istream& answers, std::ostream& terminal) {
    terminal << "The correction of " << counted(static_cast<long long>(stores.size()), "store") << ":";
    for (const std::string& store : stores) terminal << ' ' << terminalText(store);
    terminal << "\n(\"vornel-batch fleet --check\" shows what each would change.)\n";
    return answeredYes("Correct them? [y/N] ", answers, terminal);
}

} // namespace vornel::batch
