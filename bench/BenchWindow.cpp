#include "bench/BenchWindow.h"

#include "recount/Texts.h"

namespace vornel::bench {

void BenchWindow::logLine(std::string_view text) {
    ++logLines_;
    logBytes_ += text.size();
    // Both runs write this line between their passes and their roll-up.
    if (text == recount::texts::pleaseWait())
        clock_.enter(clock_.current() == Phase::LentPasses ? Phase::LentRollUp
                                                           : Phase::OnHandRollUp);
}

void BenchWindow::clickSpeedButton1() {
    clock_.enter(Phase::LentPasses);
    if (onSpeedButton1) onSpeedButton1();
    clock_.enter(Phase::OnHandPasses);
}

void BenchWindow::pause(std::chrono::milliseconds duration) {
    ++pauses_;
    pauseTime_ += duration;
}

} // namespace vornel::bench
