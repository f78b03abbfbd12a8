/*
 * Runs the program's start-up sequence under Qt Test, each time in a temporary data folder, and
 * checks the progress lines, the settings file, the listening port and what the window was told to
 * do. A test first writes its settings, then startSequence() builds the sequence with either a
 * recording window or the real main window, and runToTheEnd() spins the event loop until the
 * sequence reports its end. Signals fill m_said, m_finished and m_endCode, the recording window
 * fills m_calls, and an installed prompt handler answers questions from m_answers. Without a
 * settings file the setup wizard comes first and has to be clicked through.
 */
#include "cinifile.h"
#include "cnetworkengine.h"
#include "frm_main.h"
#include "frm_setup.h"
#include "frmoptions.h"
#include "frmstartup.h"
#include "globals.h"
#include "inifile.h"
#include "mainwindowstartup.h"
#include "newscheck.h"
#include "newspage.h"
#include "nginxserver.h"
#include "programversion.h"
#include "prompt.h"
#include "screenshotpath.h"
#include "startupsequence.h"
#include "startupwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A window that notes what start-up asks of it.
class RecordingWindow : public QWidget, public StartupWindow
{
public:
    // The list belongs to the test object and must outlive the window, which writes to it through
    // a reference.
    explicit RecordingWindow(QStringList &calls) : m_calls(calls)
    {
        // The start position tests expect this rectangle when the stored position is not used, so
        // a change here must be made in their rows too.
        setGeometry(40, 30, 300, 200); // its designed place
    }

    QWidget &widget() override { return *this; }
    // Stands in for the slow loading of the real window: it notes the call, then hands five lines
    // to the callback, which the sequence adds to its own progress lines. WindowLines has to
    // repeat the same texts in the same order.
    void load(const std::function<void(const QString &)> &progress) override
    {
        m_calls.append("load");
        for (const char *line :
             {"Initializing Hosts", "Initializing Uploads", "Initializing Downloads",
              "Initializing Searches", "Initializing Monitor"})
            progress(QString::fromLatin1(line));
    }
    // Leaves no trace in m_calls; the filled connect box is checked with the real main window
    // instead.
    void fillConnectBox(const QStringList &) override {}
    void tickSpeedFormat(int format) override { m_calls.append(QString("speed %1").arg(format)); }
    void tickDisconnectFreeloaders(bool on) override
    {
        m_calls.append(QString("freeloaders %1").arg(on));
    }
    void loadNormalWindow() override { m_calls.append("normal frame"); }
    void clickGraphMenu(int index) override { m_calls.append(QString("graph %1").arg(index)); }
    // The float is widened to double and printed in its shortest form, so a maximum of 200 is
    // noted as "graph height 200", the exact text graphEnables() looks up.
    void resetGraphHeight(float maximum) override
    {
        m_calls.append(QString("graph height %1").arg(double(maximum)));
    }
    void setGraphColors(const QString &colors) override { m_calls.append("colors " + colors); }
    void startLights() override { m_calls.append("lights"); }
    void pressScreenButton(int screen) override
    {
        m_calls.append(QString("button %1").arg(screen));
    }
    void startUpdateTimer() override { m_calls.append("timer"); }
    void tickAutoConnect() override { m_calls.append("auto-connect"); }
    void tickAllowIncoming() override { m_calls.append("allow incoming"); }

protected:
    // Qt reports a minimise, a maximise and a restore alike as a state change, so the new state is
    // asked for before anything is noted. The event still goes on to QWidget.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && isMinimized())
            m_calls.append("minimised");
        QWidget::changeEvent(event);
    }

private:
    // A reference to tst_Startup::m_calls, so the notes can still be read after the window is
    // gone.
    QStringList &m_calls;
};

// What RecordingWindow::load() reports, spliced into the expected lines by linesWith(). The tests
// with the real main window compare against it as well, so its loading must report the same lines.
const QStringList WindowLines = {"Initializing Hosts", "Initializing Uploads",
                                 "Initializing Downloads", "Initializing Searches",
                                 "Initializing Monitor"};

// CheckForUpdates is on unless the settings say otherwise.
QStringList linesWith(bool wizard, bool checkingForUpdates = true)
{
    // Builds the expected progress in order. "Loading Saved Hosts" stands on both sides of the
    // spam settings on purpose: the sequence reports it twice, and the comparison is exact.
    QStringList lines{"Loading Ini File"};
    if (wizard)
        lines << "Running Corvalen Configuration Wizard";
    lines << "Loading GUI" << WindowLines << "Loading Saved Hosts"
          << "Loading Spam Settings"
          << "Loading Saved Hosts";
    if (checkingForUpdates)
        lines << "Checking for New Version";
    lines << "Setting up main screen"
          << "Positioning main screen"
          << "Finalizing GUI Setup"
          << "Scanning Shared Files";
    return lines;
}

} // namespace

// Start-up from the settings file to the shown window, against a window that records.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before the tests, and init() and cleanup() around each
    // test function, or around each row where a _data() slot supplies rows.
    void initTestCase();
    void init();
    void cleanup();
    void firstStartRunsTheWizard();
    void declinedWizardEndsBeforeTheWindow();
    void startPosition_data();
    void startPosition();
    void graphEnables_data();
    void graphEnables();
    void lastScreen_data();
    void lastScreen();
    void autoConnectQuestion_data();
    void autoConnectQuestion();
    void withTheMainWindow();
    void newsAtStartup_data();
    void newsAtStartup();

private:
    // Where a run listens: on the port of the settings, or on one the system picks, which the
    // program reports (a port that the test picked and let go could be taken meanwhile).
    enum class Listen
    {
        // The sequence's own way of opening the port stays in place; with the port 0 that seed()
        // writes, nothing is opened.
        SettingsPort,
        FreePort
    };

    // Gives the path only. Whether the file exists there decides if the wizard runs, so the
    // first-start tests must not create it.
    QString ini() const { return m_dir->filePath("corvalen.ini"); }
    // A settings file of this version, so that no wizard runs, with these values.
    void seed(const QList<std::array<QString, 3>> &values)
    {
        // The version has to equal the running program's, otherwise the run would stop at the
        // wizard and wait for clicks.
        QVERIFY(writeIniValue(ini(), "General GUI", "Version", programVersionText()));
        // Port 0 keeps seeded runs from occupying a real port; the sequence then says "Not
        // listening: port 0 cannot be opened", which lastScreen() checks.
        QVERIFY(writeIniValue(ini(), "Network", "Port", "0"));
        // Both folders are pointed into the test's own directory, so a run does not touch the
        // default ones and they go away with it.
        QVERIFY(writeIniValue(ini(), "Downloads", "DownloadsDirectory", m_dir->filePath("dl")));
        QVERIFY(writeIniValue(ini(), "Downloads", "TempDirectory", m_dir->filePath("temp")));
        // The test's own values are written after the defaults above.
        for (const auto &[section, key, value] : values)
            QVERIFY(writeIniValue(ini(), section, key, value));
    }
    // The real main window takes start-up's news, port and rescan through its options dialog,
    // as the program does; the recording one straight from the engine.
    void startSequence(bool realWindow = false, Listen listen = Listen::SettingsPort)
    {
        // Settings live in process-wide globals, so a second run in the same test would otherwise
        // start with the values of the first.
        resetGlobals();
        m_calls.clear();
        m_said.clear();
        // The window of an earlier run belongs to that run's sequence, so the old pointer must not
        // be taken for a window of this run.
        m_mainWindow = nullptr;
        // The second argument is a factory: the sequence calls it when it has an engine and wants
        // its window, which is after the wizard on a first start. Until then window() is null.
        m_sequence = std::make_unique<StartupSequence>(
            StartupSequence::Options{m_dir->path(), QHostAddress("127.0.0.1"), QString()},
            [this, realWindow](cNetworkEngine &engine) -> std::unique_ptr<StartupWindow> {
                if (!realWindow)
                    return std::make_unique<RecordingWindow>(m_calls);
                auto window = std::make_unique<MainWindowStartup>(engine);
                // Ownership passes to the sequence with the return, so the plain pointer is taken
                // first. It stays valid as long as that sequence keeps the window.
                m_mainWindow = window.get();
                return window;
            });
        // The test on m_mainWindow happens when the sequence asks for the calls, not here, where
        // it is still null. With the recording window it remains null and the direct calls are
        // used.
        m_sequence->setStartupOptionCalls([this, listen](cNetworkEngine &engine) {
            StartupOptionCalls calls =
                m_mainWindow ? m_mainWindow->optionCalls() : StartupOptionCalls::direct(engine);
            // Only the opening of the port is replaced; the other start-up calls keep the route
            // chosen above. The engine is captured by reference, so the calls must not outlive it.
            if (listen == Listen::FreePort)
                calls.openListenPort = [&engine] { engine.pool().listenOnFreePort(); };
            return calls;
        });
        // The signals are connected before start(), so a line or an end reported during that call
        // is caught as well.
        connect(m_sequence.get(), &StartupSequence::said, this,
                [this](const QString &line) { m_said.append(line); });
        connect(m_sequence.get(), &StartupSequence::finished, this, [this] { ++m_finished; });
        connect(m_sequence.get(), &StartupSequence::ended, this,
                [this](int code) { m_endCode = code; });
        // Reset before start() for the same reason. An end code of -1 means that the sequence has
        // not ended early, as 0 is a real code.
        m_finished = 0;
        m_endCode = -1;
        m_sequence->start();
    }
    // Handles events while waiting, up to 30 seconds. It returns false when the finished signal
    // does not come, as after a declined wizard.
    bool runToTheEnd()
    {
        return QTest::qWaitFor([this] { return m_finished == 1; }, 30000);
    }
    // The cast is unchecked: call it only in runs started without the real window, and only once
    // the sequence has made its window.
    RecordingWindow &window() { return static_cast<RecordingWindow &>(*m_sequence->window()); }
    // The port of the run's "Listening on port N" line; 0 without one.
    quint16 reportedPort() const
    {
        // Anchored at both ends, so that "Not listening: port 0 cannot be opened" is no match,
        // while "Listening on port 6346" gives 6346.
        const QRegularExpression listening("^Listening on port (\\d+)$");
        for (const QString &line : m_said) {
            const QRegularExpressionMatch match = listening.match(line);
            if (match.hasMatch())
                return match.captured(1).toUShort();
        }
        return 0;
    }
    // The wizard must be there already, so tests wait for it first. The result is null when no
    // button has that object name.
    QPushButton *wizardButton(const char *name)
    {
        return m_sequence->wizard()->findChild<QPushButton *>(name);
    }

    // Shared by the whole class as the home folder, whereas m_dir is made anew for each test or
    // row.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StartupSequence> m_sequence;
    // Not owned; null in runs with the recording window.
    MainWindowStartup *m_mainWindow = nullptr;
    QStringList m_calls;
    QStringList m_said;
    // The questions in the order they came. They are kept until the next init(), so a second run
    // in one test adds to them.
    QList<Prompt::Question> m_asked;
    // Used up from the front, one for each question; afterwards a question gets its default
    // answer.
    QList<Prompt::Answer> m_answers;
    int m_finished = 0;
    int m_endCode = -1;
};

void tst_Startup::initTestCase()
{
    // The settings' defaults live under the home folder (the download folder on the desktop).
    m_home = std::make_unique<QTemporaryDir>(QDir::currentPath() + "/home-XXXXXX");
    QVERIFY(m_home->isValid());
    // Set before any sequence exists, because defaults worked out from the home folder must
    // already see the temporary one.
    qputenv("HOME", m_home->path().toLocal8Bit());
}

void tst_Startup::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + "/startup-XXXXXX");
    QVERIFY(m_dir->isValid());
    m_asked.clear();
    m_answers.clear();
    // Replaces the message boxes for the length of a test; a real one would wait for a user and
    // hang the run.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_asked.append(question);
        const Prompt::Answer answer =
            m_answers.isEmpty() ? Prompt::defaultAnswer(question) : m_answers.takeFirst();
        // A question may come without a reply function when its answer does not matter, and
        // calling an empty one would throw.
        if (reply)
            reply(answer);
    });
}

// The sequence goes first, while the prompt handler and the data folder it may still use on its
// way down exist. The handler captures this test object, so it is taken out as well. Qt Test calls
// this after a failed test too.
void tst_Startup::cleanup()
{
    m_sequence.reset();
    Prompt::setAsker({});
    m_dir.reset();
}

// No settings are seeded here, and that absence brings up the wizard. The second half then starts
// on the file which the wizard left.
void tst_Startup::firstStartRunsTheWizard()
{
    startSequence(false, Listen::FreePort);
    // The wizard is made from the event loop some time after start() has returned, so it has to be
    // waited for.
    QVERIFY(QTest::qWaitFor([this] { return m_sequence->wizard() != nullptr; }, 10000));
    QVERIFY(m_sequence->splash()->isVisible());
    QCOMPARE(m_sequence->wizard()->parentWidget(), m_sequence->splash());
    QVERIFY(QTest::qWaitForWindowExposed(m_sequence->wizard()));
    QVERIFY(!QFile::exists(ini())); // nothing is written before the wizard ran
    QVERIFY(!m_sequence->window());
    m_sequence->splash()->grab().save(screenshotPath("splash.png"));

    // I Accept, then through the pages with the offered folders (made on Yes); Done.
    for (int click = 0; click < 5; ++click)
        QTest::mouseClick(wizardButton("cmd_Next"), Qt::LeftButton);
    QVERIFY(runToTheEnd());
    QCOMPARE(m_sequence->progressLines(), linesWith(true));
    QCOMPARE(m_sequence->splash(), nullptr); // closed at the end
    QVERIFY(window().isVisible());
    QCOMPARE(readIniValue(ini(), "General GUI", "Version", ""), programVersionText());
    QCOMPARE(readIniValue(ini(), "Network", "ConnectionSpeed", ""), QStringLiteral("33"));
    // The system chose the port, so the test learns the number from the reported line and then
    // checks that the engine's pool really holds it.
    const quint16 port = reportedPort();
    QVERIFY(port != 0);
    QCOMPARE(m_sequence->engine()->pool().listenPort(), port);

    // The next start shows no wizard, opens the port of the settings (the one the first run
    // reported), shows the last screen.
    m_sequence.reset();
    QVERIFY(writeIniValue(ini(), "Network", "Port", QString::number(port)));
    QVERIFY(writeIniValue(ini(), "General GUI", "LastScreen", "2"));
    startSequence();
    QVERIFY(runToTheEnd());
    QCOMPARE(m_sequence->progressLines(), linesWith(false));
    QCOMPARE(m_sequence->engine()->pool().listenPort(), port);
    // The whole list is compared, so a second message or a failed attempt to listen would show.
    // startSequence() emptied it, hence nothing of the first run is left.
    QCOMPARE(m_said, QStringList{QString("Listening on port %1").arg(port)});
    QVERIFY(m_calls.contains("button 2"));
}

// Refusing the licence must leave no trace: no window, no engine and no settings file, so that the
// next start asks again.
void tst_Startup::declinedWizardEndsBeforeTheWindow()
{
    startSequence();
    QVERIFY(QTest::qWaitFor([this] { return m_sequence->wizard() != nullptr; }, 10000));
    QTest::mouseClick(wizardButton("cmdBad"), Qt::LeftButton);
    // The end is reported within the click itself, so no wait is needed. The 0 differs from the -1
    // set before the start.
    QCOMPARE(m_endCode, 0);
    QTest::qWait(50); // nothing more comes from the event loop
    QCOMPARE(m_finished, 0);
    QCOMPARE(m_sequence->progressLines(),
             (QStringList{"Loading Ini File", "Running Corvalen Configuration Wizard"}));
    QVERIFY(!m_sequence->window());
    QVERIFY(!m_sequence->engine());
    QVERIFY(!QFile::exists(ini()));
}

// A position is stored as width;top;left;height in units of a fifteenth of a pixel. So
// "8415;0;0;8130" gives 8415 / 15 = 561 wide and 8130 / 15 = 542 high at 0,0.
void tst_Startup::startPosition_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QRect>("geometry"); // null: as designed
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("minimisedLast");

    QTest::newRow("default") << "8415;0;0;8130" << QRect(0, 0, 561, 542) << false << false;
    // With one number short the stored text is dropped as a whole, and the window keeps the
    // rectangle set in the RecordingWindow constructor.
    QTest::newRow("three numbers") << "8415;0;0" << QRect(40, 30, 300, 200) << false << false;
    // Saved on a screen that is gone: moved onto this one, its size kept.
    QTest::newRow("off the screen")
        << "4500;150000;-90000;3000" << QRect(-6000, 10000, 300, 200) << false << false;
    // A null rectangle makes the test skip the geometry checks, as the size then depends on the
    // screen.
    QTest::newRow("max") << "max" << QRect() << true << false;
    QTest::newRow("min") << "min" << QRect() << false << true;
}

void tst_Startup::startPosition()
{
    QFETCH(QString, position);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximised);
    QFETCH(bool, minimisedLast);
    seed({{"General GUI", "StartPosition", position}});
    startSequence();
    QVERIFY(runToTheEnd());
    const QRect screen = window().screen()->availableGeometry();
    // Size and lying on the screen are checked for each given rectangle. The exact place is
    // compared only when that rectangle fits the screen, since a window moved back in has no fixed
    // place to expect.
    if (!geometry.isNull()) {
        QCOMPARE(window().geometry().size(), geometry.size());
        QVERIFY(screen.contains(window().geometry()));
        // Where it lies on the screen, the place is the window's; a platform may count it
        // with or without its frame.
        if (screen.contains(geometry))
            QVERIFY2(window().geometry().topLeft() == geometry.topLeft() ||
                         window().frameGeometry().topLeft() == geometry.topLeft(),
                     qPrintable(QString("at %1,%2").arg(window().x()).arg(window().y())));
    }
    QCOMPARE(window().isMaximized(), maximised);
    // Being the last note matters: the window is minimised after the other start-up steps. The
    // empty check guards last(), which needs at least one entry.
    QCOMPARE(!m_calls.isEmpty() && m_calls.last() == "minimised", minimisedLast);
}

void tst_Startup::graphEnables_data()
{
    QTest::addColumn<QString>("enables");
    QTest::addColumn<QStringList>("clicked");
    // The eight menu items that can be clicked. Their numbers have gaps, so a part's place in the
    // setting is not the item's number: the fourth part belongs to item 4, the eighth to item 10.
    const QStringList all{"graph 0", "graph 1", "graph 2", "graph 4",
                          "graph 5", "graph 6", "graph 8", "graph 10"};
    // The missing eighth part counts as on, so all eight items are still clicked.
    QTest::newRow("seven parts") << "1;1;1;1;1;1;1" << all;
    QTest::newRow("eight zeros") << "0;0;0;0;0;0;0;0" << QStringList();
    QStringList secondOff = all;
    secondOff.removeOne("graph 1");
    // Only a plain 0 switches an item off. The second part does so for "graph 1", while "word" and
    // the five missing parts leave theirs on.
    QTest::newRow("1;0;word") << "1;0;word" << secondOff;
}

void tst_Startup::graphEnables()
{
    QFETCH(QString, enables);
    QFETCH(QStringList, clicked);
    seed({{"General GUI", "GraphEnables", enables}, {"General GUI", "GraphMaximum", "200"}});
    startSequence();
    QVERIFY(runToTheEnd());
    QStringList graph;
    for (const QString &call : std::as_const(m_calls)) {
        // The scale is noted as "graph height 200" and shares the prefix, so it is left out of the
        // list of clicked items.
        if (call.startsWith("graph ") && !call.startsWith("graph height"))
            graph.append(call);
    }
    QCOMPARE(graph, clicked);
    // Menu items first, then the scale and the colours, before the window shows.
    const qsizetype height = m_calls.indexOf("graph height 200");
    // Greater than 0 rules out both a missing call, where indexOf() gives -1, and a scale set
    // before anything else.
    QVERIFY(height > 0);
    QVERIFY(m_calls.at(height + 1).startsWith("colors "));
}

// Stored number 3 is taken as it is, while 6 and 9 both fall back to the button of screen 0.
void tst_Startup::lastScreen_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("button");
    QTest::newRow("search") << "3"
                            << "button 3";
    QTest::newRow("mini window") << "6"
                                 << "button 0";
    QTest::newRow("beyond") << "9"
                            << "button 0";
}

void tst_Startup::lastScreen()
{
    QFETCH(QString, stored);
    QFETCH(QString, button);
    seed({{"General GUI", "LastScreen", stored}});
    startSequence();
    QVERIFY(runToTheEnd());
    // The screen button has to be the very next call after the lights are started, so the order is
    // checked along with the number.
    QCOMPARE(m_calls.at(m_calls.indexOf("lights") + 1), button);
    // Comes from the port 0 in the seeded settings.
    QCOMPARE(m_said, QStringList{"Not listening: port 0 cannot be opened"});
}

// The question is asked only when auto-connect is off. Yes turns it on and also allows incoming
// connections, unless the settings say the host is firewalled.
void tst_Startup::autoConnectQuestion_data()
{
    QTest::addColumn<QString>("autoConnect");
    QTest::addColumn<QString>("firewalled");
    QTest::addColumn<QList<Prompt::Answer>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("ticked");

    QTest::newRow("on: no question")
        << "True"
        << "False" << QList<Prompt::Answer>{} << 0 << QStringList{"auto-connect"};
    QTest::newRow("off, No") << "False"
                             << "False" << QList<Prompt::Answer>{Prompt::Answer::No} << 1
                             << QStringList{};
    QTest::newRow("off, Yes") << "False"
                              << "False" << QList<Prompt::Answer>{Prompt::Answer::Yes} << 1
                              << QStringList{"auto-connect", "allow incoming"};
    QTest::newRow("off, Yes, firewalled")
        << "False"
        << "True" << QList<Prompt::Answer>{Prompt::Answer::Yes} << 1 << QStringList{"auto-connect"};
}

void tst_Startup::autoConnectQuestion()
{
    QFETCH(QString, autoConnect);
    QFETCH(QString, firewalled);
    QFETCH(QList<Prompt::Answer>, answers);
    QFETCH(int, questions);
    QFETCH(QStringList, ticked);
    seed({{"Hosts", "AutoConnect", autoConnect}, {"Network", "Firewalled", firewalled}});
    // Set before the start, because the question comes during the run; init() has emptied the list
    // before each row.
    m_answers = answers;
    startSequence();
    QVERIFY(runToTheEnd());
    QCOMPARE(m_asked.size(), questions);
    // Without a question the list is empty, and first() must not be called on it.
    if (questions) {
        QCOMPARE(m_asked.first().title, QStringLiteral("Auto-Connect Disabled"));
        QCOMPARE(m_asked.first().buttons, Prompt::Buttons::YesNo);
    }
    // Keeps just the two calls that depend on the answer, in the order they were made.
    QStringList got;
    for (const QString &call : std::as_const(m_calls)) {
        if (call == "auto-connect" || call == "allow incoming")
            got.append(call);
    }
    QCOMPARE(got, ticked);
    // In these rows a ticked list always contains "auto-connect", so the global setting must be on
    // exactly when the list is not empty.
    QCOMPARE(globals().AutoConnect, !ticked.isEmpty());
    // The timer runs before the question.
    QVERIFY(m_calls.indexOf("timer") >= 0);
}

void tst_Startup::withTheMainWindow()
{
    // A fresh data folder: the wizard's Done writes its keys and nothing else.
    startSequence(true, Listen::FreePort);
    QVERIFY(QTest::qWaitFor([this] { return m_sequence->wizard() != nullptr; }, 10000));
    for (int click = 0; click < 4; ++click)
        QTest::mouseClick(wizardButton("cmd_Next"), Qt::LeftButton);
    // Four clicks lead to the last page. The fifth, on the same button, completes the wizard and
    // lets the sequence go on.
    QCOMPARE(m_sequence->wizard()->step(), QStringLiteral("done"));
    QTest::mouseClick(wizardButton("cmd_Next"), Qt::LeftButton);
    QVERIFY(runToTheEnd());
    QCOMPARE(m_sequence->progressLines(), linesWith(true));
    IniFile written;
    QVERIFY(written.load(ini()));
    // Counts the lines that hold a key: "Port=0" matches, a section line such as "[Network]" does
    // not. A key added to the wizard changes this number.
    QCOMPARE(written.lines().filter(QRegularExpression("^[^\\[].*=")).size(), 17);
    frm_Main &main = static_cast<MainWindowStartup *>(m_sequence->window())->window();
    QVERIFY(main.isVisible());
    QCOMPARE(main.CurrentScreen(), 0);
    const quint16 port = reportedPort();
    QVERIFY(port != 0);

    // Started again on the settings of the first run's end: no wizard, the port it listened
    // on opened again by the options dialog, the saved screen shown.
    main.Unload();
    QVERIFY(!main.isVisible());
    QCOMPARE(readIniValue(ini(), "Network", "Port", ""), QString::number(port));
    m_sequence.reset();
    // Written only after the first run is gone, so its saving cannot overwrite these values.
    QVERIFY(writeIniValue(ini(), "General GUI", "LastScreen", "4"));
    QVERIFY(writeIniValue(ini(), "Hosts", "SavedHosts", "peer.example:6347;127.0.0.9"));
    startSequence(true);
    QVERIFY(runToTheEnd());
    QCOMPARE(m_sequence->progressLines(), linesWith(false));
    QCOMPARE(m_sequence->engine()->pool().listenPort(), port);
    QCOMPARE(m_said, QStringList{QString("Listening on port %1").arg(port)});
    // A connect refused says so, with the address and the reason.
    globals().BlockedIPList.add(QStringLiteral("127.0.0.1"));
    QTcpSocket refused;
    refused.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    // The refusal arrives through the event loop as the second message, after the listening line.
    // value(1) gives an empty string until then, where at(1) would be out of range.
    QTRY_COMPARE(m_said.value(1), QStringLiteral("Connection refused from 127.0.0.1: blocked"));
    // So do a connect while incoming connections are off and a 0.6 one below that version.
    globals().BlockedIPList.remove(QStringLiteral("127.0.0.1"));
    m_sequence->engine()->connections().setAllowIncoming(false);
    const QList<QPair<QByteArray, QString>> connects = {
        {"GNUTELLA CONNECT/0.4\n\n", "incoming off"}, {"GNUTELLA CONNECT/0.5\r\n\r\n", "version"}};
    for (const auto &[connect, why] : connects) {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        // The connection is not up yet, so the socket keeps the bytes and sends them once it is,
        // while the check below runs the event loop.
        peer.write(connect);
        // The two reasons differ from each other and from "blocked", so a line left from the check
        // before cannot pass for the new one.
        QTRY_COMPARE_WITH_TIMEOUT(m_said.last(), "Connection refused from 127.0.0.1: " + why,
                                  30000);
    }
    // The dialog, made before start-up set the own address, shows the address set.
    QCOMPARE(m_mainWindow->options().controls().label[3]->text(),
             QStringLiteral("Current IP: 127.0.0.1"));
    frm_Main &again = static_cast<MainWindowStartup *>(m_sequence->window())->window();
    QCOMPARE(again.CurrentScreen(), 4);
    QVERIFY(again.chkAutoConnect().isChecked());
    // The connect box lists the saved hosts and still shows its preset text.
    QComboBox &box = again.cmb_New_Connection();
    QStringList listed;
    for (int i = 0; i < box.count(); ++i)
        listed.append(box.itemText(i));
    QCOMPARE(listed, globals().SavedHostsList);
    // The hosts from the settings file come last and in the order they were stored, behind
    // whatever the list held already.
    QCOMPARE(listed.mid(listed.size() - 2), QStringList({"peer.example:6347", "127.0.0.9"}));
    QCOMPARE(box.currentText(), globals().DefaultHostCache);
    again.grab().save(screenshotPath("startup-window.png"));
    again.Unload();
}

// News is fetched only with the check switched on and an update host set; each of the other rows
// takes one of the two away.
void tst_Startup::newsAtStartup_data()
{
    QTest::addColumn<QString>("checkForUpdates");
    QTest::addColumn<bool>("hostSet");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("checking") << "True" << true << true;
    QTest::newRow("checking off") << "False" << true << false;
    QTest::newRow("no update host") << "True" << false << false;
}

void tst_Startup::newsAtStartup()
{
    QFETCH(QString, checkForUpdates);
    QFETCH(bool, hostSet);
    QFETCH(bool, fetched);
    QTemporaryDir root;
    QFile update(root.filePath("update.txt"));
    QVERIFY(update.open(QIODevice::WriteOnly));
    // The first line carries the version and is not shown as news. It names the running version,
    // so no question about an update comes up; the second line is what the dialog must show.
    update.write("CorvalenVersion=" + programVersionText().toLatin1() + "\nThe news of the day.\n");
    update.close();
    // A local web server hands out the file, so the fetch needs no outside network. Its access log
    // shows whether a request was made at all.
    NginxServer nginx;
    QVERIFY2(nginx.start(root.path()), qPrintable(nginx.errorString()));
    seed({{"Network", "CheckForUpdates", checkForUpdates},
          {"Network", "UpdateHost", hostSet ? QString("127.0.0.1:%1").arg(nginx.port()) : ""}});
    // The real window is needed, because the news lands in its options dialog.
    startSequence(true);
    QVERIFY(runToTheEnd());

    // The line comes after the saved host lists, before the own address is set, whenever the
    // check is on; without an update host the news only says so.
    const bool checking = checkForUpdates == QLatin1String("True");
    QCOMPARE(m_sequence->progressLines(), linesWith(false, checking));
    frmOptions &options = m_mainWindow->options();
    const QPlainTextEdit &news = *options.controls().txtNews;
    if (fetched) {
        // The answer may arrive after start-up has finished, so the text is polled for up to 30
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(news.toPlainText(), QStringLiteral("The news of the day.\n"),
                                  30000);
        QVERIFY(nginx.accessLog().contains("GET /update.txt HTTP/1.0"));
    } else if (checking) {
        // No waiting here: without a host the message is set during start-up itself.
        QCOMPARE(news.toPlainText(), QStringLiteral("No update host is set."));
        QVERIFY(!nginx.accessLog().contains("GET /update.txt"));
    } else {
        QVERIFY(!options.news().news().isFetching());
        QVERIFY(news.toPlainText().trimmed().isEmpty());
    }
    QVERIFY(!options.isVisible()); // fetched without showing the dialog
    QVERIFY(m_asked.isEmpty());    // the same version: no question
    m_mainWindow->window().Unload();
}

// The test class is declared in this source file rather than in a header, so its generated
// meta-object code has to be included after it.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
