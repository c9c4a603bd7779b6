#pragma once

#include "recount/Journal.h"
#include "recount/RecountContext.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vornel::recount {

// One correction as every front end runs it: the start-up probe, then the on-hand
// correction with the lent correction inside it. The front ends (window, console,
// benchmark, tests) only supply the window operations; the order of the work and the
// run-wide values it sets belong here.
class CorrectionRun {
public:
    CorrectionRun(db::Database& db, RunState& state, const CommandLine& commandLine,
                  WindowOps& window);
    CorrectionRun(const CorrectionRun&) = delete;
    CorrectionRun& operator=(const CorrectionRun&) = delete;

    // What the window does when it is created: the split-return probe (the first use of
    // the database), then the target product from the command line. A failure of the
    // server names the start-up step it failed in.
    void prepare();

    // The on-hand correction, the program's main command (the on-hand button): scrap
    // clean-up, the lent correction through the hidden button, the on-hand pass per
    // warehouse, then the on-hand roll-up.
    void onHand();

    // The lent correction (the hidden button): the lent pass per warehouse, then the
    // lent roll-up.
    void lent();

    // From now on each on-hand correction writes a change journal as `settings` say.
    void journalTo(JournalSettings settings) { journalSettings_ = std::move(settings); }
    // The journal of the last on-hand correction that opened one.
    const std::optional<std::filesystem::path>& journalFile() const { return journalFile_; }

    RecountContext& context() { return context_; }

private:
    void connect();
    std::string rollUpPlace(const char* kind) const;
    std::unique_ptr<JournalWriter> openJournal();

    RecountContext context_;
    std::optional<JournalSettings> journalSettings_;
    std::optional<std::filesystem::path> journalFile_;
};

} // namespace vornel::recount
