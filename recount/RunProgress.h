#pragma once

#include <string_view>

namespace vornel::recount {

enum class Gauge {
    Warehouse, // warehouses of the stage in progress
    Product,   // rows of the pass in progress
};

// The stretches of work the engine reports, in the order they come: a correction's, then
// a drift check's.
enum class Stage {
    ScrapCleanUp,
    LentPasses,
    LentRollUp,
    OnHandPasses,
    OnHandRollUp,
    // The check sums each warehouse's movements, then reads the stored values.
    CheckSums,
    CheckStoredValues,
};

// How far the engine is, as a progress indicator shows it: the stage, the warehouse and two
// gauges; and whether the one who started it wants it stopped. Every correction, check and
// explanation reports through it; each front end implements what it shows. Every call
// takes effect at once: the engine never waits for a front end. Texts are Big5 bytes.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // The work enters `stage`.
    virtual void beginStage(Stage) {}
    // The warehouse now worked on, as "ID:name".
    virtual void showWarehouse(std::string_view) {}
    // A gauge's value stays between 0 and its maximum: values are clamped, and lowering
    // the maximum below the value lowers the value with it.
    virtual void setGaugeMax(Gauge, int) {}
    virtual void setGaugeValue(Gauge, int) {}
    virtual void advanceGauge(Gauge) {}
    // For a front end that counts only the warehouses recounted (the warehouse gauge counts
    // every one listed): before a stage walks its list, how many of them it recounts; and,
    // before showWarehouse, that the warehouse shown next is passed over (its id holds
    // "/": it keeps its balances).
    virtual void recountingWarehouses(int) {}
    virtual void passingOverWarehouse() {}
    // Asked between warehouses and stages: true stops the work there, as a cancelled
    // statement does (a front end may also cancel the statement in progress).
    virtual bool stopRequested() const { return false; }
};

} // namespace vornel::recount
