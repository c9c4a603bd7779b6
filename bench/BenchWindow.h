#pragma once

#include "bench/PhaseClock.h"
#include "recount/WindowOps.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace vornel::bench {

// The window of a measured run: it keeps counts instead of lines, never sleeps (the
// pauses are only added up), and moves the phase clock at the run's stage marks.
class BenchWindow : public recount::WindowOps {
public:
    explicit BenchWindow(PhaseClock& clock) : clock_(clock) {}

    // What the hidden button's click runs (the lent correction run).
    std::function<void()> onSpeedButton1;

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
    void logLine(std::string_view text) override;
    void notice(std::string_view) override { ++notices_; }
    void clickSpeedButton1() override;
    void requestClose() override {}
    void pause(std::chrono::milliseconds duration) override;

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
