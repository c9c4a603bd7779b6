#include "app/FrmVornel.h"
#include "app/MessageBoxes.h"
#include "app/ProgramTitle.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(vornel::app::programTitle(QString::fromLocal8Bit(argv[0])));

    vornel::app::ModalMessageBoxes boxes;
    vornel::app::TFormVornel form(application.arguments().mid(1), boxes);
    // A failed single-product start-up has closed the window before it was shown.
    if (!form.closed()) {
        form.show();
        application.exec();
    }
    return form.exitStatus();
}
