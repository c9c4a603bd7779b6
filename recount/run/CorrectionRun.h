#pragma once

#include "recount/journal/Journal.h"
#include "recount/run/BalanceWriter.h"
#include "recount/run/RecountContext.h"
#include "recount/run/RunResult.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vornel::recount {

class CorrectionClaim;

// Connects as a run's start-up does, for every command that works on a database: a
// failure of the server or the client library names the step and the database
// ("start-up (connecting to host:/path): ..."); a fault of the definition file itself
// keeps its own message, which names the file.
void connectAtStartUp(db::SqlConnection& connection);

// An on-hand correction between its first and its last step: the claim on the database
// and the run's journal, which the run's writer records into meanwhile. Dropped before
// finishOnHand (a step failed), it gives the claim back and leaves the journal marked
// incomplete.
class OnHandCorrection {
public:
    OnHandCorrection(OnHandCorrection&&) noexcept;
    OnHandCorrection& operator=(OnHandCorrection&&) = delete;
    ~OnHandCorrection();

private:
    friend class CorrectionRun;
    OnHandCorrection(BalanceWriter& writer, std::unique_ptr<CorrectionClaim> claim,
                     std::unique_ptr<JournalWriter> journal);

    BalanceWriter* writer_;
    std::unique_ptr<CorrectionClaim> claim_;
    std::unique_ptr<JournalWriter> journal_;
};

// One correction of what `scope` names, in steps that each front end composes: the
// window's handlers press its hidden button between them; the console, the benchmark and
// the tests call correct(). The run reports through `progress` and `log` only.
class CorrectionRun {
public:
    CorrectionRun(db::Database& db, RunScope scope, RunProgress& progress, RunLog& log);
    CorrectionRun(const CorrectionRun&) = delete;
    CorrectionRun& operator=(const CorrectionRun&) = delete;

    // Start-up: connects, then the split-return probe. A failure of the server names the
    // start-up step it failed in.
    void prepare();

    // The whole correction, scrap lines, lent and on hand: beginOnHand, lent, finishOnHand.
    void correct();

    // Claims the database, opens the journal and deletes the productless scrap lines.
    [[nodiscard]] OnHandCorrection beginOnHand();
    // The lent correction (the hidden button): the lent pass per warehouse, then the
    // lent roll-up.
    void lent();
    // The on-hand pass per warehouse, then the on-hand roll-up; marks the journal
    // complete.
    void finishOnHand(OnHandCorrection& correction);

    // From now on each on-hand correction writes a change journal as `settings` say.
    void journalTo(JournalSettings settings) { journalSettings_ = std::move(settings); }
    // What the last on-hand correction did, so far (reads its journal to count the changes).
    RunResult result() const;
    // The last on-hand correction's journal, without reading it.
    const std::optional<std::filesystem::path>& journalFile() const { return result_.journalFile; }

    const RunScope& scope() const { return context_.scope; }
    bool splitReturns() const { return context_.splitReturns; }
    RecountContext& context() { return context_; }

private:
    void enterStage(Stage stage);
    void closeStage();
    std::string rollUpPlace(const char* kind) const;
    std::unique_ptr<JournalWriter> openJournal();

    RecountContext context_;
    // Every write of the run goes through it; it journals while an on-hand correction
    // holds a journal.
    BalanceWriter writer_;
    std::optional<JournalSettings> journalSettings_;
    RunResult result_;
    std::optional<std::chrono::steady_clock::time_point> stageStarted_;
};

} // namespace vornel::recount
