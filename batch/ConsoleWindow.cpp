/*
 * Shows a run's progress on a console, from the stage, warehouse and gauge state the run reports.
 * With live set, redraw() rewrites one line in place; otherwise each stage and each warehouse gets
 * a line of its own. Changes of stage, warehouse or roll-up also renew a position text kept
 * outside the objects, so it can still be read once a window is gone.
 */
#include "batch/ConsoleWindow.h"

#include "db/TextCodec.h"

#include <algorithm>

namespace vornel::batch {
namespace {

// Redrawing the live line more often than this only slows the run down.
constexpr std::chrono::milliseconds kRedrawInterval{100};

std::string lastPositionShown;

} // namespace

ConsoleWindow::ConsoleWindow(std::ostream& log, std::ostream& progress, bool live)
    : log_(log), progress_(progress), live_(live) {}

void ConsoleWindow::showStage(std::string name) {
    stage_ = std::move(name);
    warehouse_.clear();
    warehouses_ = {};
    rows_ = {};
    rollingUp_ = false;
    // Comes after the resets, so the new stage is not recorded with the old one's warehouse.
    positionChanged();
    if (live_) {
        redraw(true);
    } else {
        progress_ << stage_ << '\n' << std::flush;
    }
}

void ConsoleWindow::finish() {
    if (lineShown_) {
        clearLine();
        progress_ << std::flush;
    }
}

void ConsoleWindow::showWarehouse(std::string_view text) {
    warehouse_ = db::utf8FromBig5(text);
    // The rows shown are the new warehouse's, not the previous pass's.
    rows_ = {};
}

void ConsoleWindow::setGaugeMax(recount::Gauge g, int maximum) {
    GaugeState& s = gauge(g);
    s.maximum = std::max(maximum, 0);
    s.value = std::min(s.value, s.maximum);
    redraw(false);
}

void ConsoleWindow::setGaugeValue(recount::Gauge g, int value) {
    GaugeState& s = gauge(g);
    s.value = std::clamp(value, 0, s.maximum);
    redraw(false);
}

void ConsoleWindow::advanceGauge(recount::Gauge g) {
    // The value steps first, because warehouseStarted() reports it: from 1 of 5 the line reads
    // 2/5. showWarehouse() has to come before this call, or the line carries the previous name.
    setGaugeValue(g, gauge(g).value + 1);
    // The warehouse gauge steps once as each warehouse begins.
    if (g == recount::Gauge::Warehouse) warehouseStarted();
}

void ConsoleWindow::warehouseStarted() {
    positionChanged();
    if (live_) {
        redraw(true);
        return;
    }
    progress_ << stage_ << ": warehouse " << warehouses_.value << "/" << warehouses_.maximum
              << " " << warehouse_ << '\n'
              << std::flush;
}

void ConsoleWindow::logLine(std::string_view text) {
    // The log and the live line may share a terminal, so the line is wiped first; the next redraw
    // brings it back without waiting for the interval, since lineShown_ is then false.
    clearLine();
    log_ << db::utf8FromBig5(text) << '\n' << std::flush;
}

void ConsoleWindow::notice(std::string_view text) {
    clearLine();
    progress_ << "notice: " << db::utf8FromBig5(text) << '\n' << std::flush;
}

void ConsoleWindow::beginStage(recount::Stage stage) {
    // Each roll-up belongs to the correction before it.
    switch (stage) {
    case recount::Stage::ScrapCleanUp: showStage("scrap clean-up"); break;
    case recount::Stage::LentPasses: showStage("lent correction"); break;
    case recount::Stage::OnHandPasses: showStage("on-hand correction"); break;
    case recount::Stage::LentRollUp:
    case recount::Stage::OnHandRollUp:
        // The stage name stays, so position() gives "on-hand correction, roll-up"; the next
        // showStage() drops the flag.
        rollingUp_ = true;
        positionChanged();
        break;
    }
}

std::string ConsoleWindow::position() const {
    std::string text = stage_;
    // A roll-up hides the warehouse, whose gauge still holds the count of the passes before it.
    // Until the first warehouse begins, the value is 0 and the stage stands alone.
    if (rollingUp_)
        text += ", roll-up";
    else if (warehouses_.maximum > 0 && warehouses_.value > 0)
        text += ", warehouse " + std::to_string(warehouses_.value) + "/" +
                std::to_string(warehouses_.maximum) + " " + warehouse_;
    return text;
}

std::string ConsoleWindow::lastPosition() { return lastPositionShown; }

void ConsoleWindow::positionChanged() { lastPositionShown = position(); }

void ConsoleWindow::redraw(bool force) {
    if (!live_) return;
    auto now = std::chrono::steady_clock::now();
    // An unforced call 40 ms after the last drawing is dropped, not postponed; the state is kept
    // and shows at the next drawing.
    if (!force && lineShown_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    // Returns to the first column and erases to the end, so a shorter text leaves no rest of a
    // longer one.
    progress_ << "\r\033[K" << stage_;
    if (warehouses_.maximum > 0)
        progress_ << ": warehouse " << warehouses_.value << "/" << warehouses_.maximum << " "
                  << warehouse_ << ", rows " << rows_.value << "/" << rows_.maximum;
    progress_ << std::flush;
    lineShown_ = true;
}

void ConsoleWindow::clearLine() {
    if (!lineShown_) return;
    progress_ << "\r\033[K";
    lineShown_ = false;
}

} // namespace vornel::batch
