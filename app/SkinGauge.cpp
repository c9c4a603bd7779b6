/*
 * Keeps a value within a range and paints it as a bar growing from the left. Each setter notes the
 * fill width in pixels, changes the numbers, then hands the old width to changed(), which repaints
 * only a visible gauge whose width differs.
 */
#include "app/SkinGauge.h"

#include "app/SkinColours.h"

#include <QPainter>
#include <algorithm>

namespace vornel::app {

SkinGauge::SkinGauge(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // paintEvent() covers the whole rectangle itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double SkinGauge::fraction() const {
    if (maximum_ == minimum_) return 0.0;
    return double(value_ - minimum_) / double(maximum_ - minimum_);
}

void SkinGauge::setMaximum(int maximum) {
    int before = fillWidth();
    maximum_ = std::max(maximum, minimum_);
    value_ = std::min(value_, maximum_);
    changed(before);
}

void SkinGauge::setValue(int value) {
    int before = fillWidth();
    value_ = std::clamp(value, minimum_, maximum_);
    changed(before);
}

// Leaves a pixel of frame and a pixel of trough on each side, then rounds to the nearest: a width
// of 200 leaves 196, and 1 of 0 to 100 gives 1.96 + 0.5, cut to 2.
int SkinGauge::fillWidth() const {
    int inner = std::max(0, width() - 4);
    return int(inner * fraction() + 0.5);
}

void SkinGauge::changed(int oldFillWidth) {
    // Drawing costs far more than the arithmetic: skip it when no pixel would change.
    if (fillWidth() != oldFillWidth && isVisible()) repaint();
}

void SkinGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect frame = rect();
    p.fillRect(frame, skin::gaugeFrame);
    QRect trough = frame.adjusted(1, 1, -1, -1);
    p.fillRect(trough, skin::gaugeTrough);

    int fill = fillWidth();
    if (fill > 0) {
        QRect bar(trough.left() + 1, trough.top() + 1, fill, trough.height() - 2);
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0.0, skin::gaugeFillLight);
        g.setColorAt(1.0, skin::gaugeFillDark);
        p.fillRect(bar, g);
    }
}

} // namespace vornel::app
