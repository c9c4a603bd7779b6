/*
 * Paints a window's caption with its buttons and turns mouse input on it into signals or into a
 * move of the window. Painting and hit testing both take their geometry from partRect, so what is
 * drawn and what can be clicked agree. A press on a button is kept in pressed_, and the release
 * acts on it through activate only if it lands on the same button; the menu opens on the press
 * itself. The maximised and rolled-up flags are set from outside and select glyphs and menu texts;
 * the first also stops dragging.
 */
#include "app/CaptionBar.h"

#include "app/SkinColours.h"
#include "app/SkinFonts.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace vornel::app {
namespace {
constexpr int kButton = 20;
constexpr int kGap = 2;
} // namespace

CaptionBar::CaptionBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    // Without tracking, move events would come only while a button is held, and mouseMoveEvent
    // could not follow the hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void CaptionBar::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void CaptionBar::setMaximised(bool maximised) {
    maximised_ = maximised;
    update();
}

void CaptionBar::setRolledUp(bool rolledUp) {
    rolledUp_ = rolledUp;
    update();
}

QRect CaptionBar::partRect(Part part) const {
    int top = (height() - kButton) / 2;
    auto fromRight = [&](int index) {
        // Index 0 is the rightmost button, 3 pixels from the edge, and each further one lies 22
        // pixels to the left. In a bar 512 wide, Close starts at 512 - 3 - 20 = 489 and Maximise
        // at 512 - 3 - 40 - 2 = 467.
        return QRect(width() - 3 - (index + 1) * kButton - index * kGap, top, kButton, kButton);
    };
    switch (part) {
    case Part::Menu: return QRect(3, top, kButton, kButton);
    case Part::Close: return fromRight(0);
    case Part::Maximise: return fromRight(1);
    case Part::Minimise: return fromRight(2);
    case Part::RollUp: return fromRight(3);
    case Part::None: break;
    }
    return {};
}

// The gaps between buttons and the caption text give None, which the mouse handlers take as the
// free area for dragging and double-clicking.
CaptionBar::Part CaptionBar::partAt(const QPoint& pos) const {
    for (Part part : {Part::Menu, Part::RollUp, Part::Minimise, Part::Maximise, Part::Close})
        if (partRect(part).contains(pos)) return part;
    return Part::None;
}

bool CaptionBar::event(QEvent* event) {
    // Active and inactive captions differ in colour.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    // The base class must still get the event: it passes paint and mouse events on to the handlers
    // below.
    return QWidget::event(event);
}

void CaptionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    bool active = isActiveWindow();
    if (active) {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0.0, skin::captionTop);
        g.setColorAt(1.0, skin::captionBottom);
        p.fillRect(rect(), g);
    } else {
        p.fillRect(rect(), skin::captionInactive);
    }
    p.setPen(skin::border);
    p.drawLine(0, height() - 1, width(), height() - 1);

    QColor text = palette().color(active ? QPalette::Active : QPalette::Inactive,
                                  active ? QPalette::ButtonText : QPalette::Dark);
    for (Part part : {Part::Menu, Part::RollUp, Part::Minimise, Part::Maximise, Part::Close}) {
        QRect r = partRect(part);
        // A pressed button stays highlighted while the pointer is dragged off it, until the
        // release.
        if (part == hovered_ || part == pressed_) {
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            p.fillPath(path, part == Part::Close ? skin::closeButtonHover : skin::captionButtonHover);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        drawGlyph(p, part, r, part == hovered_ && part == Part::Close ? QColor(Qt::white) : text);
    }

    p.setFont(fonts::caption());
    p.setPen(text);
    // QRect::right() is the last column inside the rectangle. In a bar 512 wide the menu button
    // ends at 22 and RollUp starts at 423, so the text starts at 28 and is 423 - 22 - 12 = 389
    // wide.
    QRect textArea(partRect(Part::Menu).right() + 6, 0,
                   partRect(Part::RollUp).left() - partRect(Part::Menu).right() - 12, height());
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(caption_, Qt::ElideRight, textArea.width()));
}

void CaptionBar::drawGlyph(QPainter& p, Part part, const QRect& r, const QColor& colour) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPointF c = QRectF(r).center();
    const double s = 4.5;
    switch (part) {
    case Part::Menu: { // a small chevron that opens the system menu
        QPolygonF v{{c.x() - s, c.y() - 2}, {c.x(), c.y() + 2.5}, {c.x() + s, c.y() - 2}};
        p.drawPolyline(v);
        break;
    }
    case Part::RollUp: { // a bar with a chevron: up folds, down unfolds
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() - s));
        // y grows downwards, so the sign of d turns the chevron. Unrolled, the tip is at 1 - 1.25
        // = -0.25 and the ends at 2.25 from the centre, which points up; rolled up, the two values
        // change places.
        double d = rolledUp_ ? 2.5 : -2.5;
        QPolygonF v{{c.x() - s + 1, c.y() + 1 - d / 2}, {c.x(), c.y() + 1 + d / 2},
                    {c.x() + s - 1, c.y() + 1 - d / 2}};
        p.drawPolyline(v);
        break;
    }
    case Part::Minimise:
        p.drawLine(QPointF(c.x() - s, c.y() + s - 1), QPointF(c.x() + s, c.y() + s - 1));
        break;
    case Part::Maximise:
        if (maximised_) {
            // The restore glyph: a full square of side 2 * 4.5 - 3 = 6 in front, and behind it
            // only the edges of a second one that the first leaves visible.
            p.drawRect(QRectF(c.x() - s, c.y() - s + 3, 2 * s - 3, 2 * s - 3));
            p.drawPolyline(QPolygonF{{c.x() - s + 3, c.y() - s + 3},
                                     {c.x() - s + 3, c.y() - s},
                                     {c.x() + s, c.y() - s},
                                     {c.x() + s, c.y() + s - 3},
                                     {c.x() + s - 3, c.y() + s - 3}});
        } else {
            p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
        }
        break;
    case Part::Close:
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
        p.drawLine(QPointF(c.x() + s, c.y() - s), QPointF(c.x() - s, c.y() + s));
        break;
    case Part::None: break;
    }
    p.restore();
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = partAt(event->position().toPoint());
    if (pressed_ == Part::Menu) {
        // Cleared before the menu opens, because showSystemMenu blocks until the menu closes and
        // the release may go to the menu instead of this widget.
        pressed_ = Part::None;
        showSystemMenu();
        return;
    }
    if (pressed_ != Part::None) {
        update();
        return;
    }
    if (maximised_) return;
    // Let the window manager move the window when it can; otherwise move it ourselves.
    if (window()->windowHandle() && window()->windowHandle()->startSystemMove()) return;
    dragging_ = true;
    // The pointer's distance from the frame's corner, kept through the drag. Pressed at (300, 210)
    // with the frame at (200, 200) it is (100, 10), so a pointer at (320, 215) puts the frame at
    // (220, 205).
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        window()->move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    Part over = partAt(event->position().toPoint());
    if (over != hovered_) {
        hovered_ = over;
        update();
    }
}

void CaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    Part released = partAt(event->position().toPoint());
    // The press is copied and cleared before activate emits, so the button no longer counts as
    // held whatever a connected slot does.
    Part pressed = pressed_;
    pressed_ = Part::None;
    update();
    if (event->button() == Qt::LeftButton && pressed != Part::None && released == pressed)
        activate(pressed);
}

// The base class would treat this as another press. Leaving it out means a double-click on a
// button activates it just once.
void CaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && partAt(event->position().toPoint()) == Part::None)
        emit maximiseToggled();
}

void CaptionBar::leaveEvent(QEvent*) {
    hovered_ = Part::None;
    update();
}

void CaptionBar::activate(Part part) {
    switch (part) {
    case Part::Close: emit closeRequested(); break;
    case Part::Minimise: emit minimiseRequested(); break;
    case Part::Maximise: emit maximiseToggled(); break;
    case Part::RollUp: emit rollUpToggled(); break;
    case Part::Menu: showSystemMenu(); break;
    case Part::None: break;
    }
}

// The entries emit the same signals as the buttons, so the receiver needs one set of handlers.
// exec blocks until the menu is closed, which lets the menu live on the stack.
void CaptionBar::showSystemMenu() {
    QMenu menu(this);
    menu.addAction(rolledUp_ ? tr("Roll down") : tr("Roll up"), this, &CaptionBar::rollUpToggled);
    menu.addAction(tr("Minimise"), this, &CaptionBar::minimiseRequested);
    menu.addAction(maximised_ ? tr("Restore") : tr("Maximise"), this, &CaptionBar::maximiseToggled);
    menu.addSeparator();
    QAction* close = menu.addAction(tr("Close"), this, &CaptionBar::closeRequested);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    menu.exec(mapToGlobal(partRect(Part::Menu).bottomLeft() + QPoint(0, 2)));
}

} // namespace vornel::app
