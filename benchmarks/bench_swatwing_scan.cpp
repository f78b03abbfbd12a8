// One Swatwing scan pass over 200 windows against `wmctrl -l` on the same display.
// Build in Release with -DBUILD_TESTING=ON (it uses the tests' display starter and window
// helper) and run bin/bench_swatwing_scan.
#include "popupengine.h"
#include "testdisplay.h"
#include "testwindowsprocess.h"
#include "xcbwindowsystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Windows = 200;
// An odd number of rounds gives the median a true middle value.
constexpr int Rounds = 31;

// Takes the list by value, so sorting leaves the caller's order alone. Of 31 values it returns
// index 15, with 15 on either side, which keeps a slow first round from shifting the result. The
// list must not be empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDisplay display;
    if (!display.start()) {
        fprintf(stderr, "%s\n", qPrintable(display.errorString()));
        return 1;
    }
    TestWindowsProcess helper;
    if (!helper.start())
        return 1;
    for (int i = 0; i < Windows; ++i) {
        const QString id = QStringLiteral("w%1").arg(i);
        quint32 handle = 0;
        // The 200 windows come out as 50 browsers, 5 dialogs (1, 41, 81, 121 and 161) and 145
        // terminals. No number meets both conditions, because i % 40 == 1 leaves a remainder of 1
        // when divided by 4.
        if (i % 4 == 0) { // a quarter browser windows with an address bar
            handle = helper.open(id, "IEFrame", QStringLiteral("Page %1 - Browser").arg(i));
            helper.child(id, id + "url", "Edit", QStringLiteral("http://site%1.example/").arg(i));
        } else if (i % 40 == 1) { // a few script dialogs
            handle = helper.open(id, "#32770", "Microsoft Internet Explorer", "300x120", "dialog");
            helper.child(id, id + "text", "Static", QStringLiteral("Message %1").arg(i));
        } else {
            handle = helper.open(id, "XTerm", QStringLiteral("Terminal %1").arg(i), "120x80");
        }
        if (!handle) {
            fprintf(stderr, "window %d did not open\n", i);
            return 1;
        }
    }

    XcbWindowSystem windows;
    // Declared before the engine, so the directory is removed only after the engine is gone.
    QTemporaryDir dir;
    PopupEngine engine(windows, dir.path(), dir.filePath("swatwing.ini"));
    // Until the window manager lists them all.
    if (!QTest::qWaitFor([&] { return windows.clientList()->size() == Windows; }, 60000)) {
        fprintf(stderr, "the window manager did not list every window\n");
        return 1;
    }

    QList<double> scans;
    QList<double> listings;
    // Each round measures both sides in turn, so a change in the machine's load affects them
    // alike.
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer t;
        t.start();
        engine.ScanBrowserWindows();
        scans.append(t.nsecsElapsed() / 1e6);

        t.restart();
        QProcess wmctrl;
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
        wmctrl.waitForFinished(30000);
        // The output is read and counted before the time is taken, so the listing's figure covers
        // start, run and reading. A short listing is reported, but its time still counts.
        const int lines = wmctrl.readAllStandardOutput().count('\n');
        listings.append(t.nsecsElapsed() / 1e6);
        if (lines < Windows)
            fprintf(stderr, "wmctrl listed %d windows\n", lines);
    }
    const double scan = median(scans);
    const double listing = median(listings);
    printf("windows: %d, detected entries: %lld\n", Windows, engine.detected().count());
    printf("scan pass median: %.2f ms\n", scan);
    printf("wmctrl -l median (process start included): %.2f ms\n", listing);
    // A ratio above 1 means the scan is faster: a 10 ms listing against a 2 ms scan prints 5.0.
    printf("ratio wmctrl / scan: %.1f\n", listing / scan);
    return 0;
}
