#include "app/MessageBoxes.h"

#include <QMessageBox>

namespace vornel::app {
namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void ModalMessageBoxes::error(QWidget* parent, const QString& title, const QString& message) {
    showBox(parent, QMessageBox::Critical, title, message);
}

void ModalMessageBoxes::notice(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::NoIcon, title, text);
}

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

} // namespace vornel::app
