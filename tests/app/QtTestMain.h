#pragma once

#include <QApplication>
#include <QtTest>

namespace vornel::test {

// Runs the given Qt Test classes in one QApplication. ctest runs without the caller's
// environment, so the offscreen platform is chosen here unless one is set.
template <typename... Tests>
int runQtTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int status = 0;
    auto run = [&](auto test) { status |= QTest::qExec(&test, argc, argv); };
    (run(Tests{}), ...);
    return status;
}

} // namespace vornel::test
