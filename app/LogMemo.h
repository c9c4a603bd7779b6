#pragma once

#include "app/LogLines.h"
#include "app/TextWidth.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

class QScrollBar;

namespace vornel::app {

class LogLineEditor;

// The log: a multi-line box whose scroll bars are two separate bars beside it. A run
// may append a million lines without servicing the event loop, so lines are stored
// compactly, only the visible ones are drawn, and the box is brought up to date about
// every 100 ms at once. The operator edits one line at a time in place.
class LogMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogMemo(QWidget* parent = nullptr);
    ~LogMemo() override;

    // Each bar scrolls the text in its own direction and is enabled only while the text
    // is larger than the box that way.
    void attachScrollBars(QScrollBar* horizontal, QScrollBar* vertical);

    void appendLine(const QString& line);
    // Brings bars and view up to date with the appended lines and draws them now.
    void flush();

    qsizetype lineCount() const { return lines_.size(); }
    QString line(qsizetype index) const { return lines_.text(index).toString(); }
    QString toPlainText() const { return lines_.joined(); }
    int lineHeight() const { return lineHeight_; }

    // The operator's changes, made through the in-place editor.
    void setLine(qsizetype index, const QString& text);
    void insertLine(qsizetype index, const QString& text);
    void removeLine(qsizetype index);
    // Opens the in-place editor on a line (the one after the last for an empty log).
    void editLine(qsizetype index, int column);
    LogLineEditor* editor() const { return editor_; }

    // Where a line is drawn, in the viewport's coordinates; as wide as the text.
    QRect lineRect(qsizetype index) const;
    void scrollToLine(qsizetype index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollBars();
    void redrawNow();
    qsizetype lineAt(int y) const;

    LogLines lines_;
    std::unique_ptr<TextWidth> widths_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    LogLineEditor* editor_;
    bool unshown_ = false; // lines appended since the last flush
    QElapsedTimer sinceFlush_;
    QTimer idleFlush_;
    QScrollBar* outsideHorizontal_ = nullptr;
    QScrollBar* outsideVertical_ = nullptr;
};

} // namespace vornel::app
