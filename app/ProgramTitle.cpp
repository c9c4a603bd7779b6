/*
 * Makes "Shop.tool" of "/opt/SHOP.Tool.exe": only the last extension goes, and an empty name stays
 * empty.
 */
#include "app/ProgramTitle.h"

#include <QFileInfo>

namespace vornel::app {

QString programTitle(const QString& programPath) {
    QString name = QFileInfo(programPath).completeBaseName();
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

} // namespace vornel::app
