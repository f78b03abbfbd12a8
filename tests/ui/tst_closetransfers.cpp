#include "cconnectionmanager.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "cdownloadserver.h"
#include "cnetworkengine.h"
#include "cstat.h"
#include "frm_main.h"
#include "globals.h"
#include "inifile.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "terminationwatcher.h"

#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString SourceAddress = QStringLiteral("127.0.0.31");
const QString ClientAddress = QStringLiteral("127.0.0.32");
const QString PeerAddress = QStringLiteral("127.0.0.33");
const QString FileName = QStringLiteral("river.bin");
constexpr int WaitMs = 60000;

// What follows the close question.
enum class Ending
{
    CloseNow,     // No
    LetFinish,    // Yes, asked again and answered the same
    Terminate,    // Yes, then SIGTERM while the transfer runs
    ConnectAgain, // Yes, then "Connect me to" ticked, and a close once the transfer is done
};

} // namespace

// Closing the main window while a download from a slow node runs, linked to that node and to
// another: No ends it as shut down and keeps it for the next run; Yes lets it finish, then the
// window unloads by itself with the connection flags of before, which a SIGTERM meanwhile keeps
// as well; connecting again meanwhile ends that mode and tries the two links again. Every way
// hosts.txt keeps the two links for the next run, each once.
class tst_CloseTransfers : public QObject
{
    Q_OBJECT

private slots:
    void closeWhileDownloading_data();
    void closeWhileDownloading();
};

void tst_CloseTransfers::closeWhileDownloading_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("uploadRate"); // KB a second
    QTest::newRow("no: close now") << Ending::CloseNow << 2 * 1024 * 1024 << 40;
    QTest::newRow("yes: let it finish") << Ending::LetFinish << 300 * 1024 << 100;
    QTest::newRow("yes, then SIGTERM") << Ending::Terminate << 2 * 1024 * 1024 << 40;
    QTest::newRow("yes, then connect again") << Ending::ConnectAgain << 300 * 1024 << 100;
}

void tst_CloseTransfers::closeWhileDownloading()
{
    QFETCH(Ending, ending);
    QFETCH(int, fileSize);
    QFETCH(int, uploadRate);
    resetGlobals();
    QTemporaryDir sourceHome;
    QTemporaryDir shared;
    QFile file(shared.filePath(FileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(fileSize, 'r')) == fileSize);
    file.close();
    QVERIFY(writeNodeSettings(sourceHome, SourceAddress, false, 5,
                              {QStringLiteral("SharedExtensions=bin")}));
    QVERIFY(writeIniValue(sourceHome.filePath(QStringLiteral("corvalen.ini")),
                          QStringLiteral("Uploads"), QStringLiteral("MaximumUploadSpeed"),
                          QString::number(uploadRate)));
    NodeProcess source(QStringLiteral(CORVNODE_BIN));
    const QString port =
        startNode(source, sourceHome, SourceAddress, {QStringLiteral("--share"), shared.path()});
    QVERIFY(!port.isEmpty());
    QVERIFY(!waitLine(source, QStringLiteral("library scanned 2"), WaitMs).isEmpty());
    QTemporaryDir peerHome;
    QVERIFY(writeNodeSettings(peerHome, PeerAddress, false, 5));
    NodeProcess peer(QStringLiteral(CORVNODE_BIN));
    const QString peerPort = startNode(peer, peerHome, PeerAddress);
    QVERIFY(!peerPort.isEmpty());

    QTemporaryDir home;
    QVERIFY(writeNodeSettings(home, ClientAddress, false, 5));
    cNetworkEngine::loadSettings(home.path());
    Globals &g = globals();
    g.TempDirectory = home.filePath(QStringLiteral("temp"));
    g.DownloadsDirectory = home.filePath(QStringLiteral("done"));
    g.AllowIncoming = true;
    cStat::instance().reset();
    cNetworkEngine engine;
    engine.setBindAddress(QHostAddress(ClientAddress));
    frm_Main window(engine);
    window.Load();
    engine.start(QStringLiteral("0"));
    window.chkAutoConnect().setChecked(true);
    window.chkAllowIncoming().setChecked(true);
    QSignalSpy unloaded(&window, &frm_Main::unloaded);
    const QStringList links = {SourceAddress + QLatin1Char(':') + port,
                               PeerAddress + QLatin1Char(':') + peerPort};
    for (const QString &link : links)
        engine.connections().AddNewConnection(link);
    QTRY_COMPARE_WITH_TIMEOUT(engine.connections().ConnectionsEstablished(), 2, WaitMs);

    cDownloadServer server;
    server.dlsIP = SourceAddress;
    server.dlsPort = port.toInt();
    server.dlsFileID = 1;
    engine.downloads().AddNewDownload(FileName.toUtf8(), fileSize, {server});
    const QString key = FileName + QString::number(fileSize);
    QTRY_COMPARE_WITH_TIMEOUT(engine.downloads().download(key)->downStatus(),
                              cDownload::StatusDownloading, WaitMs);

    int questions = 0;
    Prompt::setAsker([&](const Prompt::Question &, Prompt::Reply reply) {
        ++questions;
        reply(ending == Ending::CloseNow ? Prompt::Answer::No : Prompt::Answer::Yes);
    });
    if (ending == Ending::ConnectAgain) {
        // The cache run dry, as the flood leaves it: only the closing mode knows the links.
        engine.hosts().ClearAll();
    }
    window.close();
    QCOMPARE(questions, 1);
    const QString ini = home.filePath(QStringLiteral("corvalen.ini"));
    switch (ending) {
    case Ending::CloseNow: {
        QCOMPARE(unloaded.count(), 1);
        const cDownload *download = engine.downloads().download(key);
        QVERIFY(download->downInfo.contains(QLatin1String("Corvalen was shutdown")));
        QFile saved(home.filePath(QStringLiteral("downloads.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains(FileName.toUtf8()));
        break;
    }
    case Ending::LetFinish:
        // Asked again while the transfer runs on, the same answer keeps what the first one
        // remembered.
        window.close();
        QCOMPARE(questions, 2);
        QCOMPARE(unloaded.count(), 0);
        QVERIFY(!window.chkAutoConnect().isChecked());
        QVERIFY(!window.chkAllowIncoming().isChecked());
        QVERIFY(!engine.connections().AllowIncoming());
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.count(), 1, WaitMs);
        QCOMPARE(engine.downloads().download(key)->downStatus(), cDownload::StatusCompleted);
        break;
    case Ending::Terminate: {
        // As the program takes it: the window unloads without a question.
        TerminationWatcher termination;
        connect(&termination, &TerminationWatcher::terminationRequested, &window,
                &frm_Main::Unload);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.count(), 1, WaitMs);
        QCOMPARE(questions, 1);
        break;
    }
    case Ending::ConnectAgain:
        window.chkAutoConnect().setChecked(true);
        QVERIFY(!engine.connections().ClosingMode());
        QTRY_COMPARE_WITH_TIMEOUT(engine.connections().ConnectionsEstablished(), 2, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(engine.downloads().download(key)->downStatus(),
                                  cDownload::StatusCompleted, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(cStat::instance().DownloadCount, qint64(0), WaitMs);
        QCOMPARE(unloaded.count(), 0);
        window.close();
        QCOMPARE(questions, 1);
        QCOMPARE(unloaded.count(), 1);
        break;
    }
    if (ending == Ending::LetFinish || ending == Ending::Terminate) {
        for (const char *key : {"AutoConnect", "AllowIncoming"})
            QCOMPARE(readIniValue(ini, QStringLiteral("Hosts"), QLatin1String(key), {}),
                     QStringLiteral("True"));
    }
    QFile hosts(home.filePath(QStringLiteral("hosts.txt")));
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    QStringList saved =
        QString::fromUtf8(hosts.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    saved.sort();
    QCOMPARE(saved, links);
    Prompt::setAsker({});
    for (NodeProcess *node : {&source, &peer}) {
        node->sendLine(QStringLiteral("quit"));
        QVERIFY(node->waitForFinished());
    }
    resetGlobals();
}

QTEST_MAIN(tst_CloseTransfers)
#include "tst_closetransfers.moc"
