#pragma once

#include <QWidget>

namespace vornel::app {

// A horizontal gauge without text. Its value always lies between minimum and maximum,
// and it is empty when the two are equal. It repaints at once whenever its fill changes,
// because during a run nobody services the event loop.
class SkinGauge : public QWidget {
public:
    explicit SkinGauge(QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }
    // (value - minimum) / (maximum - minimum), 0 for an empty range.
    double fraction() const;

    // A maximum below the minimum counts as the minimum; the value follows it down.
    void setMaximum(int maximum);
    void setValue(int value);
    void advance() { setValue(value_ + 1); }

    QSize sizeHint() const override { return {200, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fillWidth() const;
    void changed(int oldFillWidth);

    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 50;
};

} // namespace vornel::app
