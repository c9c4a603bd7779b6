#pragma once

#include "batch/console/RunConsole.h"
#include "recount/run/RunLog.h"
#include "recount/RunProgress.h"

#include <chrono>
#include <ostream>
#include <set>
#include <string>

namespace vornel::batch {

// A run's progress and log on a console: progress and notices on `progress`, as one live
// line redrawn at most ten times a second when `live`, else as plain stage lines; log
// lines, once logTo() names where, in UTF-8, one per line. Warehouses are counted as the summary counts them,
// the recounted ones only; one passed over is said once, on a line of its own.
class ConsoleProgress : public recount::RunProgress, public recount::RunLog {
public:
    ConsoleProgress(std::ostream& progress, bool live);

    // Where the log lines go: nowhere (nullptr, the default) or `log`; `onTerminal` when
    // it shares the terminal with the live line.
    void logTo(std::ostream* log, bool onTerminal) {
        log_ = log;
        logOnTerminal_ = onTerminal;
    }

    // Asks the engine to stop at its next warehouse or stage once `canceller` is cancelled
    // (a fleet's time limit); a stop signal asks it always.
    void stopWith(const RunCanceller* canceller) { canceller_ = canceller; }

    // Names the stretch of work in progress on the progress output.
    void showStage(std::string name);
    // Ends the live line.
    void finish();
    // Where the run is: the stage and, in a warehouse loop, the warehouse with its place
    // in the list ("on-hand correction, warehouse 2/5 A02:Taipei").
    std::string position() const;
    // position() of the console progress that last changed it, kept after it is gone: what the program names when a stop signal has unwound the run.
    static std::string lastPosition();

    void showWarehouse(std::string_view text) override;
    void setGaugeMax(recount::Gauge gauge, int maximum) override;
    void setGaugeValue(recount::Gauge gauge, int value) override;
    void advanceGauge(recount::Gauge gauge) override;
    void recountingWarehouses(int count) override;
    void passingOverWarehouse() override { passingOver_ = true; }
    void line(std::string_view text) override;
    void notice(std::string_view text) override;
    bool logsEveryProduct() const override { return log_ != nullptr; }
    void beginStage(recount::Stage stage) override;
    bool stopRequested() const override;

private:
    struct GaugeState {
        int maximum = 0;
        int value = 0;
    };
    GaugeState& gauge(recount::Gauge g) {
        return g == recount::Gauge::Warehouse ? warehouses_ : rows_;
    }
    void warehouseStarted();
    void warehousePassedOver();
    void positionChanged();
    void redraw(bool force);
    void clearLine();

    // The share of the stage done, from 0 to 1, by warehouses and their rows.
    double stageDone() const;
    std::string timeLeft() const;

    const RunCanceller* canceller_ = nullptr;
    std::ostream* log_ = nullptr;
    bool logOnTerminal_ = false;
    std::ostream& progress_;
    bool live_;
    std::string stage_;
    std::string warehouse_;
    // The warehouse shown next is passed over; its text, and those already said.
    bool passingOver_ = false;
    std::string passedOver_;
    std::set<std::string> saidPassedOver_;
    GaugeState warehouses_, rows_;
    bool rollingUp_ = false;
    bool lineShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
    std::chrono::steady_clock::time_point stageStarted_{};
};

} // namespace vornel::batch
