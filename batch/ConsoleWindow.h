#pragma once

#include "recount/WindowOps.h"

#include <chrono>
#include <ostream>
#include <string>

namespace vornel::batch {

// The window operations on a console: log lines on `log` in UTF-8, one per line; progress
// and notices on `progress`, as one live line redrawn in place when `live`, else as plain
// stage lines. Pauses serve the window only and do nothing here.
class ConsoleWindow : public recount::WindowOps {
public:
    ConsoleWindow(std::ostream& log, std::ostream& progress, bool live);

    // Names the stretch of work in progress on the progress output.
    void showStage(std::string name);
    // Ends the live line.
    void finish();
    bool closeRequested() const { return closeRequested_; }
    // Where the run is: the stage and, in a warehouse loop, the warehouse with its place
    // in the list ("on-hand correction, warehouse 2/5 A02:Taipei").
    std::string position() const;
    // position() of the console window that last changed it, kept after that window
    // is gone: what the program names when a stop signal has unwound the run.
    static std::string lastPosition();

    void showWarehouse(std::string_view text) override;
    void setGaugeMax(recount::Gauge gauge, int maximum) override;
    void setGaugeValue(recount::Gauge gauge, int value) override;
    void advanceGauge(recount::Gauge gauge) override;
    void logLine(std::string_view text) override;
    void notice(std::string_view text) override;
    void requestClose() override { closeRequested_ = true; }
    void pause(std::chrono::milliseconds) override {}
    void beginStage(recount::Stage stage) override;

private:
    struct GaugeState {
        int maximum = 0;
        int value = 0;
    };
    GaugeState& gauge(recount::Gauge g) {
        return g == recount::Gauge::Warehouse ? warehouses_ : rows_;
    }
    void warehouseStarted();
    void positionChanged();
    void redraw(bool force);
    void clearLine();

    std::ostream& log_;
    std::ostream& progress_;
    bool live_;
    std::string stage_;
    std::string warehouse_;
    GaugeState warehouses_, rows_;
    bool rollingUp_ = false;
    bool lineShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool closeRequested_ = false;
};

} // namespace vornel::batch
