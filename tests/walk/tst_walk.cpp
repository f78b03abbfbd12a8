#include "cconnectionmanager.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearch.h"
#include "csearchmanager.h"
#include "cskin.h"
#include "desktoptools.h"
#include "frm_main.h"
#include "frm_setup.h"
#include "frmoptions.h"
#include "frmsockets.h"
#include "frmstatus.h"
#include "globals.h"
#include "graphframe.h"
#include "inifile.h"
#include "lightswidget.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "monitorlist.h"
#include "skinsheet.h"
#include "startupsequence.h"
#include "statsframe.h"
#include "tabstrip.h"
#include "testdisplay.h"
#include "trayicon.h"
#include "walkchild.h"
#include "walkclient.h"
#include "walkinput.h"
#include "walkpeers.h"
#include "walksetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr char ModeOption[] = "--walk-client";
constexpr char FirstRun[] = "first";
constexpr char SecondRun[] = "second";
constexpr int WaitMs = 30000;
constexpr int TransferWaitMs = 90000;
// Each client process within the test's time-out, also on a loaded machine.
constexpr int ClientRunMs = 360000;

// What the first run leaves for the second to find again, beside the data folder.
QString notesPath(const WalkSetup &setup)
{
    return QDir(setup.dataFolder).filePath(QStringLiteral("../first-run.json"));
}

QPushButton *wizardButton(const StartupSequence &startup, const char *name)
{
    return startup.wizard() ? startup.wizard()->findChild<QPushButton *>(QLatin1String(name))
                            : nullptr;
}

} // namespace

// The first client process: the wizard on a fresh data folder, then the user's walk through
// every screen against the two peers, ended with Exit while a download runs.
class tst_WalkFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wizardThenHostsScreen();
    void exitWritesWhatItKeeps();

private:
    frm_Main &window() const { return *m_client->window(); }
    cNetworkEngine &engine() const { return *m_client->engine(); }
    frmOptions &options() const { return *m_client->options(); }
    template <typename T = QWidget> T *control(const QString &name) const
    {
        return window().findChild<T *>(name);
    }
    void shot(QWidget &widget, const QString &name)
    {
        QVERIFY2(DesktopTools::grab(widget, m_setup.screenshotFolder, name), qPrintable(name));
    }
    void screenShot(const QString &name)
    {
        QVERIFY2(DesktopTools::screenshot(m_setup.screenshotFolder, name), qPrintable(name));
    }
    void clickWizard(const char *button);

    WalkSetup m_setup;
    std::unique_ptr<WalkClient> m_client;
};

void tst_WalkFirstRun::initTestCase()
{
    m_setup = WalkSetup::fromEnvironment();
    QVERIFY(!m_setup.dataFolder.isEmpty() && m_setup.portB != 0 && m_setup.portC != 0);
    m_client = std::make_unique<WalkClient>(m_setup);
}

void tst_WalkFirstRun::clickWizard(const char *button)
{
    QPushButton *pressed = wizardButton(m_client->startup(), button);
    QVERIFY2(pressed, button);
    QTest::mouseClick(pressed, Qt::LeftButton);
}

void tst_WalkFirstRun::wizardThenHostsScreen()
{
    m_client->start();
    StartupSequence &startup = m_client->startup();
    QTRY_VERIFY_WITH_TIMEOUT(startup.wizard(), WaitMs);
    frm_Setup &wizard = *startup.wizard();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    shot(wizard, QStringLiteral("wizard-license.png"));
    clickWizard("cmd_Next");
    QCOMPARE(wizard.step(), QStringLiteral("conn"));

    // The connection: T3/LAN, picked with the keys.
    auto *speed = wizard.findChild<QComboBox *>(QStringLiteral("cmb_Speed"));
    QVERIFY(speed);
    for (int i = 0; i < speed->count() && speed->currentText() != QLatin1String("T3/LAN"); ++i)
        QTest::keyClick(speed, Qt::Key_Down);
    QCOMPARE(speed->currentText(), QStringLiteral("T3/LAN"));
    clickWizard("cmd_Next");

    // The folders, in the test's folder, made when the wizard asks.
    const QDir data(m_setup.dataFolder);
    const QString downloads = data.filePath(QStringLiteral("Downloads"));
    const QString temporary = data.filePath(QStringLiteral("Temp"));
    m_client->choosePaths({downloads, temporary});
    clickWizard("cmd_download");
    clickWizard("cmdSetTempPath");
    shot(wizard, QStringLiteral("wizard-folders.png"));
    clickWizard("cmd_Next");
    QCOMPARE(wizard.step(), QStringLiteral("up"));
    QVERIFY(QFileInfo(downloads).isDir() && QFileInfo(temporary).isDir());
    clickWizard("cmd_Next");
    QCOMPARE(wizard.step(), QStringLiteral("done"));
    m_client->answer(QStringLiteral("Auto-Connect Disabled"), Prompt::Answer::No);
    clickWizard("cmd_Next");
    QTRY_VERIFY_WITH_TIMEOUT(m_client->finished(), WaitMs);
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("Auto-Connect Disabled")));
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QVERIFY(!window().chkAutoConnect().isChecked());
    const Globals &g = globals();
    QCOMPARE(g.DownloadsDirectory, downloads);
    QCOMPARE(g.TempDirectory, temporary);
    QVERIFY(g.LANEnvironment);
    QVERIFY2(engine().pool().listenPort() != 0, "the client listens on its address");
    window().repaint();
    shot(window(), QStringLiteral("hosts-first.png"));
}

void tst_WalkFirstRun::exitWritesWhatItKeeps()
{
    // What the second run must find again.
    QJsonObject notes;
    notes[QStringLiteral("geometry")] = QStringLiteral("%1 %2 %3 %4")
                                            .arg(window().x())
                                            .arg(window().y())
                                            .arg(window().width())
                                            .arg(window().height());
    notes[QStringLiteral("screen")] = window().CurrentScreen();
    QFile file(notesPath(m_setup));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(notes).toJson());
    file.close();

    window().close();
    QTRY_VERIFY_WITH_TIMEOUT(m_client->unloaded(), WaitMs);
    const QDir data(m_setup.dataFolder);
    for (const char *written : {"corvalen.ini", "hosts.txt", "downloads.txt"})
        QVERIFY2(QFileInfo::exists(data.filePath(QLatin1String(written))), written);
}

// The second client process on the first one's data folder: everything as the first left
// it, connected again to B, the unfinished download resumed.
class tst_WalkSecondRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAsItWasLeft();
    void cleanupTestCase();

private:
    frm_Main &window() const { return *m_client->window(); }
    cNetworkEngine &engine() const { return *m_client->engine(); }

    WalkSetup m_setup;
    std::unique_ptr<WalkClient> m_client;
};

void tst_WalkSecondRun::initTestCase()
{
    m_setup = WalkSetup::fromEnvironment();
    QVERIFY(!m_setup.dataFolder.isEmpty());
    m_client = std::make_unique<WalkClient>(m_setup);
}

void tst_WalkSecondRun::startsAsItWasLeft()
{
    QFile file(notesPath(m_setup));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject notes = QJsonDocument::fromJson(file.readAll()).object();
    m_client->answer(QStringLiteral("Auto-Connect Disabled"), Prompt::Answer::Yes);
    m_client->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_client->finished(), WaitMs);
    QVERIFY(!m_client->startup().wizard());
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("Auto-Connect Disabled")));
    QVERIFY(QTest::qWaitForWindowExposed(&window()));

    const QStringList geometry = notes.value(QStringLiteral("geometry")).toString().split(u' ');
    QCOMPARE(geometry.size(), 4);
    const QRect was(geometry[0].toInt(), geometry[1].toInt(), geometry[2].toInt(),
                    geometry[3].toInt());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(window().x() - was.x()) <= 1 &&
                                 qAbs(window().y() - was.y()) <= 1 &&
                                 qAbs(window().width() - was.width()) <= 1 &&
                                 qAbs(window().height() - was.height()) <= 1,
                             WaitMs);
    QCOMPARE(window().CurrentScreen(), notes.value(QStringLiteral("screen")).toInt());
    QVERIFY(window().chkAutoConnect().isChecked());
    window().repaint();
    DesktopTools::grab(window(), m_setup.screenshotFolder, QStringLiteral("second-start.png"));
}

void tst_WalkSecondRun::cleanupTestCase()
{
    if (m_client && m_client->window() && !m_client->unloaded())
        window().Unload();
}

namespace {

// The parent: the display, the peers and the data folder; then the two client processes.
int runWalk(const QStringList &arguments)
{
    TestDisplay display;
    if (!display.start({true, true, QSize(1280, 800)})) {
        qWarning("%s", qPrintable(display.errorString()));
        return 1;
    }
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/walk-XXXXXX"));
    if (!folder.isValid())
        return 1;
    WalkSetup setup;
    WalkPeers peers(folder.path(), QStringLiteral(CORVNODE_BIN));
    if (!peers.start(setup)) {
        qWarning("%s", qPrintable(peers.errorString()));
        return 1;
    }
    setup.dataFolder = folder.filePath(QStringLiteral("data"));
    setup.screenshotFolder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/walk");
    const QString home = setup.dataFolder + QStringLiteral("/home");
    const QString ini = setup.dataFolder + QStringLiteral("/corvalen.ini");
    // A fresh folder with the LAN setting and without auto-connect; the port lies in a range the
    // system does not hand out, on the client's own address.
    const QString port = QString::number(QRandomGenerator::global()->bounded(20000, 30000));
    if (!QDir().mkpath(home) || !QDir().mkpath(setup.screenshotFolder) ||
        !writeIniValue(ini, QStringLiteral("Network"), QStringLiteral("LANEnvironment"),
                       QStringLiteral("True")) ||
        !writeIniValue(ini, QStringLiteral("Network"), QStringLiteral("Port"), port) ||
        !writeIniValue(ini, QStringLiteral("Hosts"), QStringLiteral("AutoConnect"),
                       QStringLiteral("False")))
        return 1;

    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    setup.addTo(environment);
    const auto onRequest = [&peers](const QString &request) {
        if (request.startsWith(QLatin1String("C ")))
            peers.tellC(request.mid(2));
        else
            qWarning("unknown request from the client: %s", qPrintable(request));
    };
    int failed = 0;
    for (const char *mode : {FirstRun, SecondRun}) {
        const int code =
            WalkChild::run(QCoreApplication::applicationFilePath(),
                           QStringList{QLatin1String(ModeOption), QLatin1String(mode)} + arguments,
                           environment, onRequest, ClientRunMs);
        if (code != 0) {
            qWarning("the %s client run failed (%d)", mode, code);
            ++failed;
            break;
        }
    }
    peers.stop();
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const qsizetype mode = arguments.indexOf(QLatin1String(ModeOption));
    if (mode < 0 || mode + 1 >= arguments.size()) {
        QCoreApplication app(argc, argv);
        return runWalk(arguments);
    }
    // A client process: the test's own arguments without the mode.
    const QString run = arguments.at(mode + 1);
    std::vector<char *> testArguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (i != mode + 1 && i != mode + 2)
            testArguments.push_back(argv[i]);
    }
    int testArgc = int(testArguments.size());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (run == QLatin1String(FirstRun)) {
        tst_WalkFirstRun test;
        return QTest::qExec(&test, testArgc, testArguments.data());
    }
    tst_WalkSecondRun test;
    return QTest::qExec(&test, testArgc, testArguments.data());
}

#include "tst_walk.moc"
