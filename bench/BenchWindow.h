#pragma once

#include "bench/PhaseClock.h"
#include "recount/run/RunLog.h"
#include "recount/run/RunProgress.h"

#include <chrono>
#include <cstdint>

namespace vornel::bench {

// The progress and log of a measured run: it keeps counts instead of lines, never sleeps
// (the pauses are only added up), and moves the phase clock as the run enters its stages.
class BenchWindow : public recount::RunProgress, public recount::RunLog {
public:
    explicit BenchWindow(PhaseClock& clock) : clock_(clock) {}

    std::uint64_t logLines() const { return logLines_; }
    std::uint64_t logBytes() const { return logBytes_; }
    std::uint64_t notices() const { return notices_; }
    std::uint64_t pauses() const { return pauses_; }
    std::chrono::milliseconds pauseTime() const { return pauseTime_; }
    std::uint64_t gaugeSteps() const { return gaugeSteps_; }

    void showWarehouse(std::string_view) override {}
    void setGaugeMax(recount::Gauge, int) override {}
    void setGaugeValue(recount::Gauge, int) override {}
    void advanceGauge(recount::Gauge) override { ++gaugeSteps_; }
    void line(std::string_view text) override;
    void notice(std::string_view) override { ++notices_; }
    void pause(std::chrono::milliseconds duration) override;
    void beginStage(recount::Stage stage) override;

private:
    PhaseClock& clock_;
    std::uint64_t logLines_ = 0;
    std::uint64_t logBytes_ = 0;
    std::uint64_t notices_ = 0;
    std::uint64_t pauses_ = 0;
    std::uint64_t gaugeSteps_ = 0;
    std::chrono::milliseconds pauseTime_{0};
};

} // namespace vornel::bench
