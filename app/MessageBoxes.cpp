/*
 * Shows the modal boxes through one helper, which blocks in exec() until the box is closed, and
 * prepares the text of the error report.
 */
#include "app/MessageBoxes.h"

#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vornel::app {
namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
             std::optional<std::chrono::seconds> closeAfter = std::nullopt) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Without this Qt guesses the format, and a message containing tags could be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    QTimer timer;
    if (closeAfter) {
        // The timer counts milliseconds in an int, so the wait is capped at 2,147,483 whole
        // seconds, a little under 25 days.
        auto longest = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::milliseconds(INT_MAX));
        timer.setSingleShot(true);
        timer.setInterval(std::min(*closeAfter, longest));
        // The timer fires inside the event loop that exec() runs, and done() ends that loop as OK
        // would.
        QObject::connect(&timer, &QTimer::timeout, &box, [&box] { box.done(QMessageBox::Ok); });
        timer.start();
    }
    box.exec();
}

} // namespace

void ModalMessageBoxes::error(QWidget* parent, const QString& title, const QString& message,
                              std::optional<std::chrono::seconds> closeAfter) {
    showBox(parent, QMessageBox::Critical, title, message, closeAfter);
}

void ModalMessageBoxes::notice(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::NoIcon, title, text);
}

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

} // namespace vornel::app
