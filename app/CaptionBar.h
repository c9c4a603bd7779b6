#pragma once

#include <QPoint>
#include <QWidget>

class QMenu;

namespace vornel::app {

// The caption bar the skin draws in place of the window manager's: a system menu at the
// left, the caption, and roll-up, minimise, maximise and close at the right. No icon.
// It only reports what was asked; the window decides what happens.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 24;

    explicit CaptionBar(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    void setMaximised(bool maximised);
    void setRolledUp(bool rolledUp);

    QSize sizeHint() const override { return {200, kHeight}; }

signals:
    void closeRequested();
    void minimiseRequested();
    void maximiseToggled();
    void rollUpToggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Part { None, Menu, RollUp, Minimise, Maximise, Close };

    QRect partRect(Part part) const;
    Part partAt(const QPoint& pos) const;
    void drawGlyph(QPainter& p, Part part, const QRect& r, const QColor& colour) const;
    void activate(Part part);
    void showSystemMenu();

    QString caption_;
    bool maximised_ = false;
    bool rolledUp_ = false;
    Part hovered_ = Part::None;
    Part pressed_ = Part::None;
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace vornel::app
