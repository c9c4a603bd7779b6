#include "batch/console/ConsoleProgress.h"

#include "batch/console/ConsoleStreams.h"
#include "batch/console/TerminalText.h"

#include "db/StopSignals.h"
#include "db/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace vornel::batch {
namespace {

// Redrawing the live line more often than this only slows the run down.
constexpr std::chrono::milliseconds kRedrawInterval{100};

// Per thread: each store of a fleet reports its own progress on its own thread.
thread_local std::string lastPositionShown;

} // namespace

ConsoleProgress::ConsoleProgress(std::ostream& progress, bool live)
    : progress_(progress), live_(live) {}

void ConsoleProgress::showStage(std::string name) {
    stage_ = std::move(name);
    warehouse_.clear();
    warehouses_ = {};
    rows_ = {};
    rollingUp_ = false;
    stageStarted_ = std::chrono::steady_clock::now();
    positionChanged();
    if (live_) {
        redraw(true);
    } else {
        progress_ << stage_ << '\n' << std::flush;
    }
}

void ConsoleProgress::finish() {
    if (lineShown_) {
        clearLine();
        progress_ << std::flush;
    }
}

void ConsoleProgress::showWarehouse(std::string_view text) {
    if (passingOver_) {
        passedOver_ = terminalText(db::utf8FromBig5(text));
        return;
    }
    warehouse_ = terminalText(db::utf8FromBig5(text));
    // The rows shown are the new warehouse's, not the previous pass's.
    rows_ = {};
}

void ConsoleProgress::setGaugeMax(recount::Gauge g, int maximum) {
    GaugeState& s = gauge(g);
    s.maximum = std::max(maximum, 0);
    s.value = std::min(s.value, s.maximum);
    redraw(false);
}

void ConsoleProgress::setGaugeValue(recount::Gauge g, int value) {
    GaugeState& s = gauge(g);
    s.value = std::clamp(value, 0, s.maximum);
    redraw(false);
}

void ConsoleProgress::recountingWarehouses(int count) { setGaugeMax(recount::Gauge::Warehouse, count); }

void ConsoleProgress::advanceGauge(recount::Gauge g) {
    if (g == recount::Gauge::Warehouse && passingOver_) {
        passingOver_ = false;
        warehousePassedOver();
        return;
    }
    setGaugeValue(g, gauge(g).value + 1);
    // The warehouse gauge steps once as each warehouse begins.
    if (g == recount::Gauge::Warehouse) warehouseStarted();
}

void ConsoleProgress::warehouseStarted() {
    positionChanged();
    if (live_) {
        redraw(true);
        return;
    }
    progress_ << stage_ << ": warehouse " << warehouses_.value << "/" << warehouses_.maximum
              << " " << warehouse_ << '\n'
              << std::flush;
}

void ConsoleProgress::warehousePassedOver() {
    if (!saidPassedOver_.insert(passedOver_).second) return;
    clearLine();
    progress_ << stage_ << ": warehouse " << passedOver_
              << " is not recounted (its id contains \"/\": it keeps its balances)\n";
    redraw(true);
    progress_ << std::flush;
}

void ConsoleProgress::line(std::string_view text) {
    if (!log_) return;
    if (logOnTerminal_) clearLine();
    *log_ << terminalText(db::utf8FromBig5(text)) << '\n';
    if (logOnTerminal_) *log_ << std::flush;
    if (*log_) return;
    // A reader that went away (| head) ends the run as a stop signal does; a full disk
    // only ends the log.
    if (errno == EPIPE) {
        db::StopSignals::outputClosed();
        return;
    }
    const std::string why = std::strerror(errno);
    log_ = nullptr;
    clearLine();
    progress_ << Priority::Warning << "vornel-batch: warning: the log lines can no longer be written (" << why << ")\n" << std::flush;
}

void ConsoleProgress::notice(std::string_view text) {
    clearLine();
    progress_ << Priority::Warning << "notice: " << terminalText(db::utf8FromBig5(text)) << '\n' << std::flush;
}

void ConsoleProgress::beginStage(recount::Stage stage) {
    // Each roll-up belongs to the correction before it.
    switch (stage) {
    case recount::Stage::ScrapCleanUp: showStage("scrap clean-up"); break;
    case recount::Stage::LentPasses: showStage("lent correction"); break;
    case recount::Stage::OnHandPasses: showStage("on-hand correction"); break;
    case recount::Stage::LentRollUp:
    case recount::Stage::OnHandRollUp:
        rollingUp_ = true;
        positionChanged();
        break;
    // The command has named this stretch: "recomputing the quantities" for a check,
    // "counting what the correction would change" before a correction.
    case recount::Stage::CheckSums: break;
    case recount::Stage::CheckStoredValues: showStage("reading the stored values"); break;
    }
}

bool ConsoleProgress::stopRequested() const {
    return db::StopSignals::received() || (canceller_ && canceller_->cancelled());
}

std::string ConsoleProgress::position() const {
    std::string text = stage_;
    if (rollingUp_)
        text += ", roll-up";
    else if (warehouses_.maximum > 0 && warehouses_.value > 0)
        text += ", warehouse " + std::to_string(warehouses_.value) + "/" +
                std::to_string(warehouses_.maximum) + " " + warehouse_;
    return text;
}

std::string ConsoleProgress::lastPosition() { return lastPositionShown; }

void ConsoleProgress::positionChanged() { lastPositionShown = position(); }

void ConsoleProgress::redraw(bool force) {
    if (!live_) return;
    auto now = std::chrono::steady_clock::now();
    // Log lines on the same terminal clear the line; it comes back at the next interval.
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    progress_ << "\r\033[K" << stage_;
    // Before its first recounted warehouse a stage has no place to show.
    if (warehouses_.maximum > 0 && warehouses_.value > 0) {
        progress_ << ": " << static_cast<int>(stageDone() * 100) << "%, warehouse "
                  << warehouses_.value << "/" << warehouses_.maximum << " " << warehouse_;
        // A closed warehouse has no rows to show.
        if (rows_.maximum > 0) progress_ << ", rows " << rows_.value << "/" << rows_.maximum;
        progress_ << timeLeft();
    }
    progress_ << std::flush;
    lineShown_ = true;
}

double ConsoleProgress::stageDone() const {
    if (warehouses_.maximum <= 0 || warehouses_.value <= 0) return 0;
    double current = rows_.maximum > 0 ? double(rows_.value) / rows_.maximum : 0;
    return std::min(1.0, (warehouses_.value - 1 + current) / warehouses_.maximum);
}

std::string ConsoleProgress::timeLeft() const {
    const double done = stageDone();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStarted_).count();
    // Too early a guess only jumps about.
    if (done < 0.02 || elapsed < 2) return "";
    const long left = std::lround(elapsed * (1 - done) / done);
    if (left >= 120) return ", about " + std::to_string((left + 30) / 60) + " min left";
    return ", about " + std::to_string(left) + " s left";
}

void ConsoleProgress::clearLine() {
    if (!lineShown_) return;
    progress_ << "\r\033[K";
    lineShown_ = false;
}

} // namespace vornel::batch
