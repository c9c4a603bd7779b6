#pragma once

#include "batch/ConsoleWindow.h"

#include "recount/check/DriftCheck.h"

namespace vornel::batch {

// The check's progress on the console's live line or stage lines: warehouse by warehouse,
// then the read of the stored values.
class ConsoleCheckProgress : public recount::CheckProgress {
public:
    explicit ConsoleCheckProgress(ConsoleWindow& window) : window_(window) {}

    void warehouse(int number, int count, std::string_view idAndName) override {
        window_.showWarehouse(idAndName);
        window_.setGaugeMax(recount::Gauge::Warehouse, count);
        window_.setGaugeValue(recount::Gauge::Warehouse, number - 1);
        window_.advanceGauge(recount::Gauge::Warehouse);
    }
    void passingOver(std::string_view idAndName) override {
        window_.passingOverWarehouse();
        window_.showWarehouse(idAndName);
        window_.advanceGauge(recount::Gauge::Warehouse);
    }
    void readingStoredValues() override { window_.showStage("reading the stored values"); }

private:
    ConsoleWindow& window_;
};

} // namespace vornel::batch
