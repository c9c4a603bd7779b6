#pragma once

#include <QLineEdit>

namespace vornel::app {

class LogMemo;

// Edits one line of the log in place, over the line itself. What is typed goes back into
// the log when the editor moves to another line or closes; Enter splits the line, and
// Backspace at its start joins it to the line above.
class LogLineEditor : public QLineEdit {
public:
    explicit LogLineEditor(LogMemo* memo);

    // The line being edited, -1 when closed.
    qsizetype index() const { return index_; }
    void open(qsizetype index, int column);
    void close();
    // Follows the line when the log scrolls or changes.
    void place();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit();

    LogMemo* memo_;
    qsizetype index_ = -1;
};

} // namespace vornel::app
