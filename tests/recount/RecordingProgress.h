#pragma once

#include "db/TextCodec.h"
#include "recount/run/RunLog.h"
#include "recount/RunProgress.h"

#include <functional>
#include <string>
#include <vector>

namespace vornel::test {

// Records the run's progress and log; texts are kept as UTF-8.
class RecordingProgress : public recount::RunProgress, public recount::RunLog {
public:
    struct GaugeState { int maximum = 100; int value = 50; };

    std::vector<std::string> log;
    std::vector<std::string> notices;
    std::vector<std::string> warehouses;
    GaugeState warehouseGauge, productGauge;
    // Asks the engine to stop once this many warehouses have been shown (never when
    // negative).
    int stopAfterWarehouses = -1;
    std::vector<recount::Stage> stages;
    // Whether the run is to log every product's total (the window's log does).
    bool everyProduct = true;
    // Called with each log line once it is recorded.
    std::function<void(const std::string&)> onLogLine;

    void showWarehouse(std::string_view text) override { warehouses.push_back(db::utf8FromBig5(text)); }
    void setGaugeMax(recount::Gauge g, int maximum) override {
        auto& s = gauge(g);
        s.maximum = maximum < 0 ? 0 : maximum;
        if (s.value > s.maximum) s.value = s.maximum;
    }
    void setGaugeValue(recount::Gauge g, int value) override {
        auto& s = gauge(g);
        s.value = value < 0 ? 0 : (value > s.maximum ? s.maximum : value);
    }
    void advanceGauge(recount::Gauge g) override { setGaugeValue(g, gauge(g).value + 1); }
    void line(std::string_view text) override {
        log.push_back(db::utf8FromBig5(text));
        if (onLogLine) onLogLine(log.back());
    }
    void notice(std::string_view text) override { notices.push_back(db::utf8FromBig5(text)); }
    bool logsEveryProduct() const override { return everyProduct; }
    bool stopRequested() const override {
        return stopAfterWarehouses >= 0 && static_cast<int>(warehouses.size()) >= stopAfterWarehouses;
    }
    void beginStage(recount::Stage stage) override { stages.push_back(stage); }

private:
    GaugeState& gauge(recount::Gauge g) {
        return g == recount::Gauge::Warehouse ? warehouseGauge : productGauge;
    }
};

} // namespace vornel::test
