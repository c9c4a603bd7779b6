/*
 * Counts what a run reports and switches the phase clock with its stages, without printing or
 * waiting.
 */
#include "bench/BenchProgress.h"

namespace vornel::bench {

void BenchProgress::line(std::string_view text) {
    ++logLines_;
    logBytes_ += text.size();
}

void BenchProgress::beginStage(recount::Stage stage) {
    switch (stage) {
    case recount::Stage::ScrapCleanUp: clock_.enter(Phase::Preparation); break;
    case recount::Stage::LentPasses: clock_.enter(Phase::LentPasses); break;
    case recount::Stage::LentRollUp: clock_.enter(Phase::LentRollUp); break;
    case recount::Stage::OnHandPasses: clock_.enter(Phase::OnHandPasses); break;
    case recount::Stage::OnHandRollUp: clock_.enter(Phase::OnHandRollUp); break;
    // The checks have no phase of their own, so the clock stays in the one it was in.
    case recount::Stage::CheckSums:
    case recount::Stage::CheckStoredValues: break;
    }
}

void BenchProgress::showWarehouse(std::string_view) {
    // The flag holds for one warehouse only, and must be set before it is shown. Two recounted and
    // one passed over add 2 + 2 + 1 pauses, 2500 ms.
    const int waits = passingOver_ ? 1 : 2;
    passingOver_ = false;
    pauses_ += waits;
    pauseTime_ += waits * std::chrono::milliseconds(500);
}

} // namespace vornel::bench
