#pragma once

#include "bench/PhaseClock.h"
#include "recount/run/RunLog.h"
#include "recount/RunProgress.h"

#include <chrono>
#include <cstdint>

namespace vornel::bench {

// The progress and log of a measured run: it keeps counts instead of lines, adds up the
// waits the window would make instead of waiting, and moves the phase clock as the run
// enters its stages.
class BenchProgress : public recount::RunProgress, public recount::RunLog {
public:
    explicit BenchProgress(PhaseClock& clock) : clock_(clock) {}

    std::uint64_t logLines() const { return logLines_; }
    std::uint64_t logBytes() const { return logBytes_; }
    std::uint64_t notices() const { return notices_; }
    std::uint64_t pauses() const { return pauses_; }
    std::chrono::milliseconds pauseTime() const { return pauseTime_; }
    std::uint64_t gaugeSteps() const { return gaugeSteps_; }

    // The window lets an operator see each warehouse for 500 ms, and a recounted one for
    // 500 ms more (app/FrmVornel.cpp).
    void showWarehouse(std::string_view) override;
    void passingOverWarehouse() override { passingOver_ = true; }
    void setGaugeMax(recount::Gauge, int) override {}
    void setGaugeValue(recount::Gauge, int) override {}
    void advanceGauge(recount::Gauge) override { ++gaugeSteps_; }
    void line(std::string_view text) override;
    void notice(std::string_view) override { ++notices_; }
    void beginStage(recount::Stage stage) override;

private:
    PhaseClock& clock_;
    std::uint64_t logLines_ = 0;
    std::uint64_t logBytes_ = 0;
    std::uint64_t notices_ = 0;
    std::uint64_t pauses_ = 0;
    std::uint64_t gaugeSteps_ = 0;
    std::chrono::milliseconds pauseTime_{0};
    bool passingOver_ = false;
};

} // namespace vornel::bench
