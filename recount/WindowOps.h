#pragma once

#include <chrono>
#include <functional>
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

// What the runs and passes ask of the window. Every call takes effect at once, without
// returning to an event loop. Texts are Big5 bytes.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    // Sets the warehouse box and repaints it.
    virtual void showWarehouse(std::string_view text) = 0;
    // A gauge's value stays between 0 and its maximum: values are clamped, and lowering
    // the maximum below the value lowers the value with it.
    virtual void setGaugeMax(Gauge gauge, int maximum) = 0;
    virtual void setGaugeValue(Gauge gauge, int value) = 0;
    virtual void advanceGauge(Gauge gauge) = 0;
    virtual void logLine(std::string_view text) = 0;
    // A modal notice; returns at once while a close request is pending.
    virtual void notice(std::string_view text) = 0;
    // Clicks the hidden button, whose handler runs `lentCorrection`, and returns when it
    // is done. A front end without the button runs it directly.
    virtual void clickSpeedButton1(const std::function<void()>& lentCorrection) {
        lentCorrection();
    }
    // Asks for the program to end once the running handler has returned.
    virtual void requestClose() = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // The run enters `stage`; a front end that shows stages names it.
    virtual void beginStage(Stage) {}
};

} // namespace vornel::recount
