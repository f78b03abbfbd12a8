#pragma once

#include "testdisplay.h"

#include <QApplication>
#include <QtTest>

// The main() of a test that needs a real X display: started plainly, it brings up a display as
// `options` say and runs itself there in a process of its own, `marker` naming the display;
// started so, it runs the test class. The child gets waitMs, within the test's own time-out.
template <class Test>
int runOnTestDisplay(int argc, char **argv, const char *marker,
                     const TestDisplay::Options &options = {}, int waitMs = 240000)
{
    if (qEnvironmentVariableIsEmpty(marker)) {
        QCoreApplication app(argc, argv);
        TestDisplay display;
        if (!display.start(options)) {
            qWarning("%s", qPrintable(display.errorString()));
            return 1;
        }
        return display.runSelf(marker, waitMs);
    }
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
