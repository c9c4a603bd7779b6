#pragma once

#include <QString>

#include <chrono>
#include <optional>

class QWidget;

namespace vornel::app {

// The window's modal boxes, behind an interface so that they can be watched without a
// person to press OK.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The general error report: error icon, the message, OK. With `closeAfter` the box
    // closes by itself once that time has passed without anyone pressing OK.
    virtual void error(QWidget* parent, const QString& title, const QString& message,
                       std::optional<std::chrono::seconds> closeAfter) = 0;
    // The notice box: the text and OK.
    virtual void notice(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real boxes; each waits for the operator, the error report at most `closeAfter`.
class ModalMessageBoxes final : public MessageBoxes {
public:
    void error(QWidget* parent, const QString& title, const QString& message,
               std::optional<std::chrono::seconds> closeAfter) override;
    void notice(QWidget* parent, const QString& title, const QString& text) override;
};

// The text of the general error report: a full stop is appended when the last character
// sorts after "." (so ".", "!", ")" and a blank get none).
QString errorReportText(const QString& message);

} // namespace vornel::app
