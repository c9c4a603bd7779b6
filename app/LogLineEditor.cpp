/*
 * Lays a frameless line edit over one line of the memo and writes its text back through the memo's
 * own line operations. Moving to another line commits the one being left, then loads, scrolls to
 * and covers the new one. index_ steers all this: -1 means there is nothing to write back, and an
 * index equal to the memo's line count stands for a line not stored yet.
 */
#include "app/LogLineEditor.h"

#include "app/LogMemo.h"
#include "app/SkinColours.h"

#include <QKeyEvent>

#include <algorithm>

namespace vornel::app {
namespace {
// The line edit's own space left of its text.
constexpr int kTextInset = 2;
} // namespace

LogLineEditor::LogLineEditor(LogMemo* memo) : QLineEdit(memo->viewport()), memo_(memo) {
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 0; padding: 0;"
                                 " background: %1; }")
                      .arg(skin::surface.name()));
    hide();
}

void LogLineEditor::open(qsizetype index, int column) {
    commit();
    index_ = index;
    setText(index < memo_->lineCount() ? memo_->line(index) : QString());
    // Up and Down pass on the old column, and the memo passes INT_MAX for the end of the line, so
    // the column may exceed this text.
    setCursorPosition(std::clamp(column, 0, static_cast<int>(text().size())));
    memo_->scrollToLine(index);
    place();
    show();
    setFocus(Qt::OtherFocusReason);
}

void LogLineEditor::close() {
    commit();
    index_ = -1;
    hide();
}

// Text that has not changed is not written, since replacing a line leaves its old characters
// unused in storage. A new line left empty is not added.
void LogLineEditor::commit() {
    if (index_ < 0) return;
    QString edited = text();
    if (index_ < memo_->lineCount()) {
        if (edited != memo_->line(index_)) memo_->setLine(index_, edited);
    } else if (!edited.isEmpty()) {
        memo_->insertLine(memo_->lineCount(), edited);
    }
}

void LogLineEditor::place() {
    if (index_ < 0) return;
    QRect line = memo_->lineRect(index_);
    int left = line.left() - kTextInset;
    // The editor covers the text plus four average characters of room to type, or reaches the
    // viewport's right edge if that is wider.
    int width = std::max(line.width() + 2 * kTextInset + 4 * fontMetrics().averageCharWidth(),
                         memo_->viewport()->width() - left);
    setGeometry(left, line.top(), width, line.height());
}

void LogLineEditor::keyPressEvent(QKeyEvent* event) {
    qsizetype at = index_;
    int column = cursorPosition();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QString all = text();
        // Cleared before the split because open() commits first: with the old index it would write
        // the unsplit text back. Enter at column 3 of "abcdef" stores "abc" and "def" and opens
        // "def" at column 0.
        index_ = -1;
        if (at < memo_->lineCount())
            memo_->setLine(at, all.left(column));
        else
            memo_->insertLine(at, all.left(column));
        memo_->insertLine(at + 1, all.mid(column));
        return open(at + 1, 0);
    }
    case Qt::Key_Backspace:
        if (column == 0 && !hasSelectedText() && at > 0) {
            QString above = memo_->line(at - 1);
            QString rest = text();
            index_ = -1;
            memo_->setLine(at - 1, above + rest);
            // One past the last line there is no stored line to remove.
            if (at < memo_->lineCount()) memo_->removeLine(at);
            // The cursor lands at the seam: "ab" joined with "cd" opens at column 2.
            return open(at - 1, static_cast<int>(above.size()));
        }
        break;
    case Qt::Key_Up:
        if (at > 0) open(at - 1, column);
        return;
    case Qt::Key_Down:
        if (at + 1 < memo_->lineCount()) open(at + 1, column);
        return;
    case Qt::Key_Escape:
        // The focus goes to the memo before the editor hides, so the keyboard stays with the log.
        memo_->setFocus(Qt::OtherFocusReason);
        return close();
    default: break;
    }
    QLineEdit::keyPressEvent(event);
}

void LogLineEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The line edit's own menu takes the focus for a moment.
    if (event->reason() != Qt::PopupFocusReason) close();
}

} // namespace vornel::app
