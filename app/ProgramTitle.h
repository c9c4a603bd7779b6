#pragma once

#include <QString>

namespace vornel::app {

// The application's title: the name the program was started under, without folder and
// extension, every letter after the first in lower case. It heads the boxes.
QString programTitle(const QString& programPath);

} // namespace vornel::app
