#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

// A private X display for one test: Xvfb on a free display number, openbox as its window
// manager unless turned off (another one may replace it later), and optionally trayer as a
// tray along the bottom edge (a dock window with a strut). While it runs DISPLAY names it; stop()
// or the destructor ends every process it started and puts DISPLAY back.
class TestDisplay
{
public:
    struct Options
    {
        bool windowManager = true;
        bool tray = false;
        QSize size{1280, 800};
        // The screen's pixels in a file (Xvfb -fbdir) that a test's program may write to, so
        // that the screen changes without the server drawing: framebufferFile() names it.
        bool framebufferFile = false;
    };

    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay &) = delete;
    TestDisplay &operator=(const TestDisplay &) = delete;

    // Waits until every part is ready (the window manager has announced itself, the tray owns
    // its selection). False with errorString() when a part failed to start.
    bool start(const Options &options);
    bool start() { return start(Options{}); }
    // Works on a display another process started, named by DISPLAY, to run a tray there;
    // stop() ends only what this object started.
    void attach(const Options &options);
    void stop();
    // Ends the tray, or starts it (again), waiting until it owns its selection.
    void stopTray();
    bool startTray();
    // Stops the window manager where it is, or lets it go on: what the clients ask of it
    // meanwhile waits, as on a desktop too busy to answer at once.
    void holdWindowManager(bool held);
    // Ends the window manager and starts `program` (openbox, icewm) in its place, waiting until
    // it manages windows; the windows on the screen stay.
    bool replaceWindowManager(const QString &program);

    // The screen's pixels as an XWD file while running with Options::framebufferFile; else
    // empty.
    QString framebufferFile() const;
    // What the screen shows of `rootPixels` (the X server's own, across all monitors), as the
    // server has it: no scaling of Qt's between. Null when it cannot be read.
    QImage grab(const QRect &rootPixels) const;
    // ":N" while running.
    QString name() const { return m_name; }
    QString errorString() const { return m_error; }
    // The system environment with DISPLAY naming this display, for programs a test starts.
    QProcessEnvironment environment() const;
    // The window of the process (_NET_WM_PID) that the window manager manages (it is in
    // _NET_CLIENT_LIST) and has mapped; 0 while there is none.
    quint32 managedWindowOf(qint64 pid) const;
    // Asks the window manager to activate the window and waits up to waitMs until it has the
    // keyboard focus, where keys typed through XTEST (`xdotool key` naming no window) go.
    bool activate(quint32 window, int waitMs) const;
    // Runs this test executable again on the display (Qt's xcb platform, `marker` naming the
    // display, plus `extra`) and waits up to waitMs: its exit code, 1 when it did not end.
    int runSelf(const char *marker, int waitMs, const QProcessEnvironment &extra = {}) const;

private:
    std::unique_ptr<QProcess> startChild(const QString &program, const QStringList &arguments);
    bool startServer(const Options &options);
    enum class StartResult
    {
        Started,
        Ended, // it could not open the display: worth a fresh server
        Failed
    };
    // `ended` gets what a window manager that ended printed.
    StartResult startWindowManager(const QString &program, QString &ended);
    // Whether the server still runs, and what it wrote on standard error.
    QString serverState() const;
    enum class Wait
    {
        Ready,
        Ended,
        TimedOut
    };
    Wait waitFor(QProcess *process, bool (*ready)(const TestDisplay &));
    // The first error is the one told; fail() also ends every process started.
    bool noteError(const QString &error);
    bool fail(const QString &error);

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_tray;
    std::unique_ptr<QTemporaryDir> m_framebufferDir; // Xvfb's -fbdir
    Options m_options;
    QString m_name;
    int m_screenHeight = 0;
    QString m_error;
    QByteArray m_previousDisplay;
    bool m_hadDisplay = false;
};
