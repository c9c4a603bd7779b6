#pragma once

#include <chrono>
#include <string_view>

namespace vornel::recount {

enum class Gauge {
    Warehouse, // warehouses of the run in progress
    Product,   // rows of the pass in progress
};

// The stretches of an on-hand correction, in the order they come.
enum class Stage {
    ScrapCleanUp,
    LentPasses,
    LentRollUp,
    OnHandPasses,
    OnHandRollUp,
};

// How far a run is, as a progress indicator shows it: the stage, the warehouse and two
// gauges. Every call takes effect at once. Texts are Big5 bytes.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // The run enters `stage`.
    virtual void beginStage(Stage) {}
    // The warehouse now worked on, as "ID:name".
    virtual void showWarehouse(std::string_view idAndName) = 0;
    // A gauge's value stays between 0 and its maximum: values are clamped, and lowering
    // the maximum below the value lowers the value with it.
    virtual void setGaugeMax(Gauge gauge, int maximum) = 0;
    virtual void setGaugeValue(Gauge gauge, int value) = 0;
    virtual void advanceGauge(Gauge gauge) = 0;
    // For a front end that counts only the warehouses recounted (the warehouse gauge counts
    // every one listed): before a stage walks its list, how many of them its passes
    // recount; and, before showWarehouse, that the warehouse shown next is passed over (its
    // id holds "/": it keeps its balances).
    virtual void recountingWarehouses(int) {}
    virtual void passingOverWarehouse() {}
    // A moment in which an operator can see where the run is (after each warehouse,
    // before a pass reads its totals): the window waits, other front ends go on at once.
    virtual void pause(std::chrono::milliseconds) {}
};

} // namespace vornel::recount
