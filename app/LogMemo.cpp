/*
 * Draws the log as lines of equal height and brings it up to date in batches while lines pour in.
 * appendLine() stores and measures a line; flush() makes the batch visible, called from
 * appendLine() or from the idle timer. The hidden built-in scroll bars hold the position, in lines
 * vertically and in pixels horizontally, and painting, hit testing and the in-place editor work
 * out their coordinates from it. Changes to the lines or the font must be followed by
 * updateScrollBars(), which also passes the ranges on to the outside bars.
 */
#include "app/LogMemo.h"

#include "app/LogLineEditor.h"
#include "app/SkinColours.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vornel::app {
namespace {

// Serves both as the least time between two flushes made by appendLine() and as the delay of the
// idle timer.
constexpr int kFlushIntervalMs = 100;
// Space between the frame and the text, as in the platform's text boxes.
constexpr int kMargin = 4;
constexpr int kCaretWidth = 1;
constexpr int kHorizontalStep = 20;

// In a style sheet selector Qt writes the "::" of a class name as "--", so renaming the class or
// its namespace means changing the selector here too.
QString logStyleSheet() {
    return QStringLiteral("vornel--app--LogMemo { color: %1; background: %2; border: 1px solid %3;"
                          " border-radius: 2px; }"
                          " vornel--app--LogMemo:focus { border-color: %4; }")
        .arg(skin::buttonText.name(), skin::surface.name(), skin::gaugeFrame.name(),
             skin::accent.name());
}

// The range is set before the value because setValue() clamps to the range in force; the other way
// round, a position beyond the old maximum would be cut off.
void copyBar(QScrollBar* own, QScrollBar* outside) {
    if (!outside) return;
    outside->setRange(own->minimum(), own->maximum());
    outside->setPageStep(own->pageStep());
    outside->setSingleStep(own->singleStep());
    outside->setValue(own->value());
    outside->setEnabled(own->maximum() > own->minimum());
}

} // namespace

LogMemo::LogMemo(QWidget* parent) : QAbstractScrollArea(parent), editor_(new LogLineEditor(this)) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(logStyleSheet());
    viewport()->setCursor(Qt::IBeamCursor);
    // A null event stands for the first measuring. It creates widths_ and sets lineHeight_, which
    // appendLine() and updateScrollBars() need, and it uses editor_, which therefore has to exist
    // by now.
    changeEvent(nullptr);
    sinceFlush_.start();
    // Lines written while the loop is idle still show; during a run the clock decides.
    idleFlush_.setSingleShot(true);
    idleFlush_.setInterval(kFlushIntervalMs);
    connect(&idleFlush_, &QTimer::timeout, this, &LogMemo::flush);
}

LogMemo::~LogMemo() = default;

void LogMemo::attachScrollBars(QScrollBar* horizontal, QScrollBar* vertical) {
    outsideHorizontal_ = horizontal;
    outsideVertical_ = vertical;
    for (auto [own, outside] : {std::pair{horizontalScrollBar(), horizontal},
                                std::pair{verticalScrollBar(), vertical}}) {
        copyBar(own, outside);
        // Connecting both ways does not loop, because setValue() emits valueChanged only when the
        // value really changes.
        connect(own, &QScrollBar::valueChanged, outside, &QScrollBar::setValue);
        connect(outside, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    }
}

// Lines at 30, 70 and 120 ms after a flush: the first starts the timer and the second leaves it
// running, so a steady stream cannot put it off. If the event loop has not run by then, the third
// line flushes all three.
void LogMemo::appendLine(const QString& line) {
    lines_.append(line, widths_->of(line));
    unshown_ = true;
    if (sinceFlush_.elapsed() >= kFlushIntervalMs)
        flush();
    else if (!idleFlush_.isActive())
        idleFlush_.start();
}

void LogMemo::flush() {
    idleFlush_.stop();
    sinceFlush_.restart();
    // Without new lines the operator's scroll position stays.
    if (!unshown_) return;
    unshown_ = false;
    updateScrollBars();
    // New lines move the view to the end of the log, wherever the operator had scrolled.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    redrawNow();
}

// repaint() draws at once, where update() would wait for an event loop that a run may not be
// servicing.
void LogMemo::redrawNow() {
    if (!isVisible()) return;
    viewport()->repaint();
    if (outsideHorizontal_) outsideHorizontal_->repaint();
    if (outsideVertical_) outsideVertical_->repaint();
}

void LogMemo::updateScrollBars() {
    // From the box's own size: a hidden box has not laid out its viewport yet.
    QSize view = maximumViewportSize();
    // A view 208 pixels high with lines of 20 shows (208 - 8) / 20 = 10 whole lines; 25 lines then
    // give a range of 0 to 15, whose last position puts the last line at the bottom.
    int visibleLines = std::max(1, (view.height() - 2 * kMargin) / lineHeight_);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines_.size() - visibleLines)));
    vertical->setPageStep(visibleLines);
    vertical->setSingleStep(1);

    // Rounded up so that no fraction of a pixel is cut off. A widest line of 500.2 needs 501 + 8 +
    // 1 = 510 pixels, which in a view of 400 gives a range of 0 to 110.
    int textWidth = static_cast<int>(std::ceil(lines_.widest())) + 2 * kMargin + kCaretWidth;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, textWidth - view.width()));
    horizontal->setPageStep(view.width());
    horizontal->setSingleStep(kHorizontalStep);

    // The connections between the bars carry only the value; range, steps and enabled state reach
    // the outside bars through this copy.
    copyBar(horizontal, outsideHorizontal_);
    copyBar(vertical, outsideVertical_);
}

void LogMemo::setLine(qsizetype index, const QString& text) {
    lines_.replace(index, text, widths_->of(text));
    updateScrollBars();
    viewport()->update();
}

void LogMemo::insertLine(qsizetype index, const QString& text) {
    lines_.insert(index, text, widths_->of(text));
    updateScrollBars();
    viewport()->update();
}

void LogMemo::removeLine(qsizetype index) {
    lines_.remove(index);
    updateScrollBars();
    viewport()->update();
}

void LogMemo::editLine(qsizetype index, int column) { editor_->open(index, column); }

QRect LogMemo::lineRect(qsizetype index) const {
    qsizetype fromTop = index - verticalScrollBar()->value();
    int width = index < lines_.size() ? static_cast<int>(std::ceil(lines_.width(index))) : 0;
    return {kMargin - horizontalScrollBar()->value(),
            kMargin + static_cast<int>(fromTop) * lineHeight_, width, lineHeight_};
}

void LogMemo::scrollToLine(qsizetype index) {
    QScrollBar* vertical = verticalScrollBar();
    if (index < vertical->value())
        vertical->setValue(static_cast<int>(index));
    else if (index >= vertical->value() + vertical->pageStep())
        vertical->setValue(static_cast<int>(index) - vertical->pageStep() + 1);
}

// Points above the text count as the first line in view and points below it as the last line of
// the log. An empty log gives 0, which is no stored line, so callers must check for that
// themselves.
qsizetype LogMemo::lineAt(int y) const {
    qsizetype index = verticalScrollBar()->value() + std::max(0, y - kMargin) / lineHeight_;
    return std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, lines_.size() - 1));
}

void LogMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    QRect area = event->rect();
    // Only the lines in view are turned into text for drawing.
    for (qsizetype i = lineAt(area.top()); i < lines_.size(); ++i) {
        QRect rect = lineRect(i);
        // Lines come from top to bottom, so the first one below the area ends the drawing.
        if (rect.top() > area.bottom()) break;
        // drawText() takes the baseline, not the top of the line, hence the ascent.
        painter.drawText(QPoint(rect.left(), rect.top() + ascent_), lines_.text(i).toString());
    }
}

void LogMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    editor_->place();
}

// The vertical bar counts lines, so the deltas are not pixels to shift by; the view is redrawn and
// the editor moved after its line.
void LogMemo::scrollContentsBy(int, int) {
    viewport()->update();
    editor_->place();
}

void LogMemo::changeEvent(QEvent* event) {
    if (event) QAbstractScrollArea::changeEvent(event);
    if (event && event->type() != QEvent::FontChange) return;
    QFontMetrics metrics(font());
    // At least 1, because the line height is a divisor in updateScrollBars() and lineAt().
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    widths_ = std::make_unique<TextWidth>(font());
    // A style-sheeted line edit does not follow its parent's font changes.
    editor_->setFont(font());
    // The stored widths belong to the old font, and the horizontal range is computed from them.
    lines_.remeasure([this](QStringView text) { return widths_->of(text); });
    updateScrollBars();
    viewport()->update();
}

void LogMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    QPoint at = event->position().toPoint();
    qsizetype index = lines_.empty() ? 0 : lineAt(at.y());
    // Opened at column 0 first: the editor needs the line's text and position before the click can
    // be turned into a column.
    editLine(index, 0);
    editor_->setCursorPosition(editor_->cursorPositionAt(editor_->mapFrom(viewport(), at)));
}

void LogMemo::keyPressEvent(QKeyEvent* event) {
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: return vertical->triggerAction(QScrollBar::SliderSingleStepSub);
    case Qt::Key_Down: return vertical->triggerAction(QScrollBar::SliderSingleStepAdd);
    case Qt::Key_PageUp: return vertical->triggerAction(QScrollBar::SliderPageStepSub);
    case Qt::Key_PageDown: return vertical->triggerAction(QScrollBar::SliderPageStepAdd);
    case Qt::Key_Home: return vertical->triggerAction(QScrollBar::SliderToMinimum);
    case Qt::Key_End: return vertical->triggerAction(QScrollBar::SliderToMaximum);
    case Qt::Key_Left: return horizontal->triggerAction(QScrollBar::SliderSingleStepSub);
    case Qt::Key_Right: return horizontal->triggerAction(QScrollBar::SliderSingleStepAdd);
    case Qt::Key_F2: return editLine(std::max<qsizetype>(0, lines_.size() - 1), INT_MAX);
    default: break;
    }
    // Keys without a printable character, such as a lone modifier, go to the base class and do not
    // open the editor.
    bool typing = !event->text().isEmpty() && event->text().at(0).isPrint();
    bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!typing && !newLine) return QAbstractScrollArea::keyPressEvent(event);
    // Typing into the box continues its last line.
    editLine(std::max<qsizetype>(0, lines_.size() - 1), INT_MAX);
    // The key that opened the editor is passed on to it, so the first character typed is not lost.
    // Enter arrives at the end of the last line and so opens an empty line below it.
    QCoreApplication::sendEvent(editor_, event);
}

} // namespace vornel::app
