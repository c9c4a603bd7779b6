#include "app/LogMemo.h"

#include <QScrollBar>

namespace vornel::app {
namespace {
constexpr int kFlushIntervalMs = 100;
}

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sinceFlush_.start();
    // Lines written while the loop is idle still show; during a run the clock decides.
    idleFlush_.setSingleShot(true);
    idleFlush_.setInterval(kFlushIntervalMs);
    connect(&idleFlush_, &QTimer::timeout, this, &LogMemo::flush);
}

void LogMemo::attachScrollBars(QScrollBar* horizontal, QScrollBar* vertical) {
    outsideHorizontal_ = horizontal;
    outsideVertical_ = vertical;
    follow(horizontalScrollBar(), horizontal);
    follow(verticalScrollBar(), vertical);
}

void LogMemo::follow(QScrollBar* own, QScrollBar* outside) {
    auto sync = [own, outside] {
        outside->setRange(own->minimum(), own->maximum());
        outside->setPageStep(own->pageStep());
        outside->setSingleStep(own->singleStep());
        outside->setValue(own->value());
        outside->setEnabled(own->maximum() > own->minimum());
    };
    sync();
    connect(own, &QScrollBar::rangeChanged, outside, sync);
    connect(own, &QScrollBar::valueChanged, outside, &QScrollBar::setValue);
    connect(outside, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
}

void LogMemo::appendLine(const QString& line) {
    pending_.append(line);
    if (sinceFlush_.elapsed() >= kFlushIntervalMs)
        flush();
    else if (!idleFlush_.isActive())
        idleFlush_.start();
}

void LogMemo::flush() {
    idleFlush_.stop();
    sinceFlush_.restart();
    if (pending_.isEmpty()) return;
    appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    if (!isVisible()) return;
    viewport()->repaint();
    if (outsideHorizontal_) outsideHorizontal_->repaint();
    if (outsideVertical_) outsideVertical_->repaint();
}

} // namespace vornel::app
