#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

class QScrollBar;

namespace vornel::app {

// The log: a multi-line box whose scroll bars are two separate bars beside it. A run
// may append hundreds of thousands of lines without servicing the event loop, so lines
// are collected and written about every 100 ms in one piece, then drawn at once.
class LogMemo : public QPlainTextEdit {
public:
    explicit LogMemo(QWidget* parent = nullptr);

    // Each bar scrolls the text in its own direction and is enabled only while the text
    // is larger than the box that way.
    void attachScrollBars(QScrollBar* horizontal, QScrollBar* vertical);

    void appendLine(const QString& line);
    // Writes the collected lines and draws them now.
    void flush();

private:
    static void follow(QScrollBar* own, QScrollBar* outside);

    QStringList pending_;
    QElapsedTimer sinceFlush_;
    QTimer idleFlush_;
    QScrollBar* outsideHorizontal_ = nullptr;
    QScrollBar* outsideVertical_ = nullptr;
};

} // namespace vornel::app
