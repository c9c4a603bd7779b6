#include "app/FrmVornel.h"
#include "app/MessageBoxes.h"
#include "app/ProgramTitle.h"
#include "db/StopSignals.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>

int main(int argc, char** argv) {
    // Before Qt or the client library start a thread of their own.
    vornel::db::StopSignals stopSignals;

    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(vornel::app::programTitle(QString::fromLocal8Bit(argv[0])));

    // A stop leaves every event loop, a modal box's included; the cancelled statement
    // has already ended the handler that waited on it.
    vornel::db::StopSignals::WakeGuard wake(stopSignals, [](int) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(); }, Qt::QueuedConnection);
    });

    vornel::app::ModalMessageBoxes boxes;
    vornel::app::TFormVornel form(application.arguments().mid(1), boxes);
    // A failed single-product start-up has closed the window before it was shown.
    if (!form.closed() && !vornel::db::StopSignals::received()) {
        form.show();
        application.exec();
    }

    if (int signal = vornel::db::StopSignals::received()) {
        QString text = QStringLiteral("stopped by ") +
                       QString::fromStdString(vornel::db::StopSignals::name(signal));
        if (QString where = form.stoppedAt(); !where.isEmpty()) text += QStringLiteral(" during ") + where;
        if (form.stopCutAHandlerShort()) text += QStringLiteral("; the statement in progress was rolled back");
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
        return vornel::db::StopSignals::exitStatus(signal);
    }
    return form.exitStatus();
}
