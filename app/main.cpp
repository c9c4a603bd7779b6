#include "app/FrmVornel.h"
#include "app/MessageBoxes.h"
#include "app/ProgramTitle.h"
#include "db/ClientVersion.h"
#include "db/StopSignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMetaObject>

#include <cstdio>
#include <optional>

namespace {

// --help or --version given alone is answered without a display; any other command line
// is the window's own (a product id, then "-a" for the single-product correction).
std::optional<int> answeredWithoutWindow(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() != 2) return std::nullopt;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Corrects the stock quantities of the database the connection definition names.\n"
        "With PRODUCT -a: corrects that one product at once and closes.\n\n"
        "The definition file is the one VORNEL_CONNECTIONS names, else dbxconnections.ini\n"
        "beside the program, else /etc/vornel/dbxconnections.ini. The change journals go to\n"
        "VORNEL_JOURNAL_DIR, else $XDG_DATA_HOME/vornel/journal, else\n"
        "~/.local/share/vornel/journal; VORNEL_JOURNAL_DAYS days are kept (default 90).\n"
        "VORNEL_ERROR_TIMEOUT: seconds the error report of a PRODUCT -a run waits for OK\n"
        "before the program ends (default 60; 0: no box).\n"
        "SIGHUP, SIGINT and SIGTERM stop the program with 128 + the signal."));
    parser.addPositionalArgument(QStringLiteral("PRODUCT"), QStringLiteral("a product id"));
    parser.addPositionalArgument(QStringLiteral("-a"),
                                 QStringLiteral("after PRODUCT: correct that product and close"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the program's and the Firebird client library's version."));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) return std::nullopt;
    if (parser.isSet(help)) {
        // Without an application object Qt cannot name the program itself.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), vornel::app::programTitle(arguments.first()));
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\nFirebird client library %s\n",
                    qPrintable(vornel::app::programTitle(arguments.first())), VORNEL_VERSION,
                    vornel::db::clientLibraryVersion().c_str());
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (auto status = answeredWithoutWindow(argc, argv)) return *status;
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
