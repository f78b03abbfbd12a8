#include "testdisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>

namespace {

constexpr int DisplayStartTimeoutMs = 60000;
constexpr int DisplayStartAttempts = 5;
constexpr int StrutTimeoutMs = 10000;
// How long one probe window waits to be mapped by the window manager.
constexpr int ProbeTimeoutMs = 2000;

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// A fresh connection to the display; null when the server turned it away.
Connection connectTo(const QString &display)
{
    Connection c(xcb_connect(display.toLocal8Bit().constData(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        c.reset();
    return c;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    auto *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The 32-bit values (windows, cardinals) of a window's property; empty when it is unset or the
// window is gone.
QList<quint32> values32(xcb_connection_t *c, xcb_window_t window, const char *property,
                        xcb_atom_t type)
{
    QList<quint32> values;
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atomNamed(c, property), type, 0, 65536), nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

bool acceptsClients(const QString &display)
{
    return connectTo(display) != nullptr;
}

// The root window property `name` names a window, read on a fresh connection.
bool rootHasProperty(const QString &display, const char *name)
{
    const Connection c = connectTo(display);
    return c && values32(c.get(), rootOf(c.get()), name, XCB_ATOM_WINDOW).size() == 1;
}

// The bottom of the work area lies above the screen's bottom edge: a strut is in force.
bool workAreaShrunk(const QString &display, int screenHeight)
{
    const Connection c = connectTo(display);
    if (!c)
        return false;
    const QList<quint32> area =
        values32(c.get(), rootOf(c.get()), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    return area.size() >= 4 && int(area[1] + area[3]) < screenHeight;
}

bool selectionOwned(const QString &display, const char *selection)
{
    const Connection c = connectTo(display);
    if (!c)
        return false;
    auto *owner = xcb_get_selection_owner_reply(
        c.get(), xcb_get_selection_owner(c.get(), atomNamed(c.get(), selection)), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    return owned;
}

// The type of the next event on `c` that is one of `types` (a MapNotify, ...), 0 when none
// came within waitMs.
uint8_t nextEvent(xcb_connection_t *c, std::initializer_list<uint8_t> types, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            free(event);
            if (std::find(types.begin(), types.end(), type) != types.end())
                return type;
        }
        if (deadline.hasExpired() || xcb_connection_has_error(c))
            return 0;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool clientListHolds(xcb_connection_t *c, xcb_window_t window)
{
    return values32(c, rootOf(c), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(window);
}

// Openbox announces itself before it serves its first events, and it never manages a window
// whose map request came in between. So the window manager is ready once it has managed a
// probe window of ours: put into a frame, then mapped (a probe the server mapped at once, with
// no window manager between, does not count). The probe then goes, and leaves the client list.
bool managesWindows(const QString &display)
{
    const Connection connection = connectTo(display);
    if (!connection)
        return false;
    xcb_connection_t *c = connection.get();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c, probe);
    xcb_flush(c);
    const bool managed = nextEvent(c, {XCB_REPARENT_NOTIFY, XCB_MAP_NOTIFY}, ProbeTimeoutMs) ==
                             XCB_REPARENT_NOTIFY &&
                         nextEvent(c, {XCB_MAP_NOTIFY}, ProbeTimeoutMs) == XCB_MAP_NOTIFY;
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    if (managed) {
        const QDeadlineTimer deadline(ProbeTimeoutMs);
        while (clientListHolds(c, probe) && !deadline.hasExpired())
            QThread::msleep(10); // polling interval
    }
    return managed;
}

bool viewable(xcb_connection_t *c, xcb_window_t window)
{
    auto *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return shown;
}

xcb_window_t focusedWindow(xcb_connection_t *c)
{
    auto *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_NONE);
    free(focus);
    return window;
}

void stopProcess(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

} // namespace

TestDisplay::TestDisplay() = default;

TestDisplay::~TestDisplay()
{
    stop();
}

std::unique_ptr<QProcess> TestDisplay::startChild(const QString &program,
                                                  const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    // The server prints its display number alone on standard output.
    if (program != QLatin1String("Xvfb"))
        process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment());
    // A test killed by its time-out takes its display with it.
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    if (!process->waitForStarted(DisplayStartTimeoutMs)) {
        noteError(program + QStringLiteral(": ") + process->errorString());
        return {};
    }
    return process;
}

bool TestDisplay::start(const Options &options)
{
    stop();
    m_error.clear();
    // Now and then, on a loaded machine, a window manager started right after the server
    // cannot open the display, however often it tries; a fresh server has always served.
    QString ended;
    for (int attempt = 0; attempt < DisplayStartAttempts; ++attempt) {
        if (!startServer(options))
            return false;
        m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        m_previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", m_name.toLocal8Bit());
        if (!options.windowManager)
            break;
        const StartResult result = startWindowManager(QStringLiteral("openbox"), ended);
        if (result == StartResult::Failed)
            return fail(m_error);
        if (result == StartResult::Started)
            break;
        stop();
    }
    if (m_name.isEmpty())
        return fail(QStringLiteral("openbox ended: ") + ended);
    m_options = options;
    return !options.tray || startTray();
}

TestDisplay::StartResult TestDisplay::startWindowManager(const QString &program, QString &ended)
{
    // A window manager gives up at once when the server turns it away: it starts once a client
    // of ours got in.
    if (waitFor(m_server.get(), [](const TestDisplay &d) { return acceptsClients(d.m_name); }) !=
        Wait::Ready) {
        ended = QStringLiteral("Xvfb took no client: ") + serverState();
        return StartResult::Ended;
    }
    m_windowManager = startChild(program, program == QLatin1String("openbox")
                                              ? QStringList{QStringLiteral("--sm-disable")}
                                              : QStringList());
    if (!m_windowManager)
        return StartResult::Failed;
    const Wait wait = waitFor(m_windowManager.get(), [](const TestDisplay &d) {
        return rootHasProperty(d.m_name, "_NET_SUPPORTING_WM_CHECK") && managesWindows(d.m_name);
    });
    if (wait == Wait::TimedOut) {
        noteError(program + QStringLiteral(" did not get ready"));
        return StartResult::Failed;
    }
    if (wait == Wait::Ended) {
        ended = QString::fromLocal8Bit(m_windowManager->readAll()) + QStringLiteral(" (Xvfb: ") +
                serverState() + QLatin1Char(')');
        return StartResult::Ended;
    }
    return StartResult::Started;
}

void TestDisplay::attach(const Options &options)
{
    stop();
    m_error.clear();
    m_name = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    m_screenHeight = options.size.height();
    m_hadDisplay = true;
    m_previousDisplay = m_name.toLocal8Bit();
    m_options = options;
}

bool TestDisplay::startTray()
{
    stopProcess(m_tray);
    m_tray = startChild(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("bottom"),
                         QStringLiteral("--SetDockType"), QStringLiteral("true"),
                         QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                         QStringLiteral("--height"), QStringLiteral("24")});
    if (!m_tray)
        return fail(m_error);
    const Wait wait = waitFor(m_tray.get(), [](const TestDisplay &d) {
        return selectionOwned(d.m_name, "_NET_SYSTEM_TRAY_S0");
    });
    if (wait != Wait::Ready)
        return fail(QStringLiteral("trayer did not get ready: ") +
                    QString::fromLocal8Bit(m_tray->readAll()));
    // The window manager takes the tray's strut off the work area. Under heavy load that
    // has been seen to never happen; the tray works all the same, so it is only reported.
    if (m_options.windowManager) {
        const QDeadlineTimer deadline(StrutTimeoutMs);
        while (!workAreaShrunk(m_name, m_screenHeight) && !deadline.hasExpired())
            QThread::msleep(20); // polling interval
        if (!workAreaShrunk(m_name, m_screenHeight))
            qWarning("TestDisplay: the tray's strut is not in the work area of %s",
                     qPrintable(m_name));
    }
    return true;
}

void TestDisplay::stopTray()
{
    stopProcess(m_tray);
}

bool TestDisplay::replaceWindowManager(const QString &program)
{
    m_error.clear();
    stopProcess(m_windowManager);
    QString ended;
    const StartResult result = startWindowManager(program, ended);
    if (result == StartResult::Ended)
        noteError(program + QStringLiteral(" ended: ") + ended);
    // The display stays, whatever came of it: the test's own windows are on it.
    return result == StartResult::Started;
}

void TestDisplay::holdWindowManager(bool held)
{
    if (m_windowManager && m_windowManager->state() == QProcess::Running)
        ::kill(pid_t(m_windowManager->processId()), held ? SIGSTOP : SIGCONT);
}

bool TestDisplay::startServer(const Options &options)
{
    // -displayfd 1: the server picks a free display and prints its number on standard output.
    // -noreset: the server stays as it is when its last client leaves, so that no reset comes
    // between our probes and the window manager's connection.
    const QString screen =
        QStringLiteral("%1x%2x24").arg(options.size.width()).arg(options.size.height());
    QStringList arguments = QStringLiteral("-displayfd 1 -screen 0 %1 -nolisten tcp -noreset")
                                .arg(screen)
                                .split(QLatin1Char(' '));
    m_framebufferDir.reset();
    if (options.framebufferFile) {
        m_framebufferDir = std::make_unique<QTemporaryDir>();
        if (!m_framebufferDir->isValid())
            return fail(QStringLiteral("no folder for the framebuffer: ") +
                        m_framebufferDir->errorString());
        arguments << QStringLiteral("-fbdir") << m_framebufferDir->path();
    }
    m_server = startChild(QStringLiteral("Xvfb"), arguments);
    if (!m_server)
        return fail(m_error);
    const QDeadlineTimer deadline(DisplayStartTimeoutMs);
    QByteArray printed;
    while (!printed.contains('\n')) {
        if (deadline.hasExpired() || m_server->state() != QProcess::Running)
            return fail(QStringLiteral("Xvfb printed no display number: ") +
                        QString::fromLocal8Bit(m_server->readAllStandardError()));
        m_server->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        printed += m_server->readAllStandardOutput();
    }
    bool ok = false;
    const int number = printed.trimmed().toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("Xvfb printed ") + QString::fromLocal8Bit(printed));
    m_name = QStringLiteral(":%1").arg(number);
    m_screenHeight = options.size.height();
    return true;
}

QString TestDisplay::framebufferFile() const
{
    // Xvfb names the file of each screen so in the folder.
    return m_framebufferDir && !m_name.isEmpty()
               ? m_framebufferDir->filePath(QStringLiteral("Xvfb_screen0"))
               : QString();
}

QImage TestDisplay::grab(const QRect &rootPixels) const
{
    const Connection c = connectTo(m_name);
    if (!c || rootPixels.isEmpty())
        return {};
    auto *reply = xcb_get_image_reply(
        c.get(),
        xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, rootOf(c.get()), int16_t(rootPixels.x()),
                      int16_t(rootPixels.y()), uint16_t(rootPixels.width()),
                      uint16_t(rootPixels.height()), ~0u),
        nullptr);
    QImage image;
    // The display's 24-bit colour, four bytes a pixel, in this machine's byte order.
    if (reply && reply->depth == 24 &&
        xcb_get_image_data_length(reply) == rootPixels.width() * rootPixels.height() * 4)
        image = QImage(xcb_get_image_data(reply), rootPixels.width(), rootPixels.height(),
                       QImage::Format_RGB32)
                    .copy();
    free(reply);
    return image;
}

QString TestDisplay::serverState() const
{
    const QString said = QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed();
    return (m_server->state() == QProcess::Running ? QStringLiteral("running")
                                                   : QStringLiteral("ended")) +
           (said.isEmpty() ? QString() : QStringLiteral(", said: ") + said);
}

quint32 TestDisplay::managedWindowOf(qint64 pid) const
{
    const Connection c = connectTo(m_name);
    if (!c)
        return XCB_NONE;
    // By process, not by title: a program's box and main window may share one, and a window
    // that is closing still wears it.
    for (const xcb_window_t window :
         values32(c.get(), rootOf(c.get()), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        if (values32(c.get(), window, "_NET_WM_PID", XCB_ATOM_CARDINAL) ==
                QList<quint32>{quint32(pid)} &&
            viewable(c.get(), window))
            return window;
    }
    return XCB_NONE;
}

bool TestDisplay::activate(quint32 window, int waitMs) const
{
    const Connection connection = connectTo(m_name);
    if (!connection)
        return false;
    xcb_connection_t *c = connection.get();
    // _NET_ACTIVE_WINDOW as a pager asks it (source 2), which no focus-stealing rule refuses.
    xcb_client_message_event_t request = {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atomNamed(c, "_NET_ACTIVE_WINDOW");
    request.data.data32[0] = 2;
    request.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(c);
    const QDeadlineTimer deadline(waitMs);
    while (focusedWindow(c) != window) {
        if (deadline.hasExpired() || xcb_connection_has_error(c))
            return false;
        QThread::msleep(10); // polling interval
    }
    return true;
}

TestDisplay::Wait TestDisplay::waitFor(QProcess *process, bool (*ready)(const TestDisplay &))
{
    const QDeadlineTimer deadline(DisplayStartTimeoutMs);
    while (!ready(*this)) {
        if (process->state() == QProcess::NotRunning)
            return Wait::Ended;
        if (deadline.hasExpired())
            return Wait::TimedOut;
        // The polling interval; waiting on the process notices at once when it ends.
        process->waitForFinished(20);
    }
    return Wait::Ready;
}

bool TestDisplay::noteError(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

bool TestDisplay::fail(const QString &error)
{
    noteError(error);
    stop();
    return false;
}

void TestDisplay::stop()
{
    stopProcess(m_tray);
    stopProcess(m_windowManager);
    stopProcess(m_server);
    if (!m_name.isEmpty()) {
        if (m_hadDisplay)
            qputenv("DISPLAY", m_previousDisplay);
        else
            qunsetenv("DISPLAY");
    }
    m_name.clear();
}

QProcessEnvironment TestDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_name.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_name);
    return env;
}

int TestDisplay::runSelf(const char *marker, int waitMs, const QProcessEnvironment &extra) const
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(marker), m_name);
    env.insert(extra);
    QProcess tests;
    tests.setProcessEnvironment(env);
    tests.setProcessChannelMode(QProcess::ForwardedChannels);
    tests.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!tests.waitForFinished(waitMs) || tests.exitStatus() != QProcess::NormalExit)
        return 1;
    return tests.exitCode();
}
