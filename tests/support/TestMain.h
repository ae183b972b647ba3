#pragma once

#include "ScratchHome.h"

#include <QApplication>
#include <QTest>

// Like QTEST_MAIN, but the process first moves into a scratch home (see ScratchHome) and
// gets the host's organisation and application names, as the plugins expect.
#define PLM_TEST_MAIN(TestClass)                                                   \
    int main(int argc, char* argv[])                                               \
    {                                                                              \
        ScratchHome scratchHome;                                                   \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                               \
        QApplication app(argc, argv);                                              \
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane Software")); \
        QCoreApplication::setApplicationName(QStringLiteral("Pelmora"));           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                   \
        TestClass tc;                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                 \
        return QTest::qExec(&tc, argc, argv);                                      \
    }
