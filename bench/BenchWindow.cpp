/*
 * Tallies log lines and requested pauses, and maps each stage the run enters to a phase of the
 * clock.
 */
#include "bench/BenchWindow.h"

namespace vornel::bench {

void BenchWindow::line(std::string_view text) {
    ++logLines_;
    logBytes_ += text.size();
}

void BenchWindow::beginStage(recount::Stage stage) {
    switch (stage) {
    case recount::Stage::ScrapCleanUp: clock_.enter(Phase::Preparation); break;
    case recount::Stage::LentPasses: clock_.enter(Phase::LentPasses); break;
    case recount::Stage::LentRollUp: clock_.enter(Phase::LentRollUp); break;
    case recount::Stage::OnHandPasses: clock_.enter(Phase::OnHandPasses); break;
    case recount::Stage::OnHandRollUp: clock_.enter(Phase::OnHandRollUp); break;
    }
}

// Returns at once; the duration is only added up, so waiting time can be reported apart from
// measured time.
void BenchWindow::pause(std::chrono::milliseconds duration) {
    ++pauses_;
    pauseTime_ += duration;
}

} // namespace vornel::bench
