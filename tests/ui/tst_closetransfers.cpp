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

#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString SourceAddress = QStringLiteral("127.0.0.31");
const QString ClientAddress = QStringLiteral("127.0.0.32");
const QString FileName = QStringLiteral("river.bin");
constexpr int WaitMs = 60000;

} // namespace

// Closing the main window while a download from a slow node runs: No ends it as shut down
// and keeps it for the next run; Yes lets it finish, then the window unloads by itself with
// the connection flags of before.
class tst_CloseTransfers : public QObject
{
    Q_OBJECT

private slots:
    void closeWhileDownloading_data();
    void closeWhileDownloading();
};

void tst_CloseTransfers::closeWhileDownloading_data()
{
    QTest::addColumn<bool>("letFinish");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("uploadRate"); // KB a second
    QTest::newRow("no: close now") << false << 2 * 1024 * 1024 << 40;
    QTest::newRow("yes: let it finish") << true << 300 * 1024 << 100;
}

void tst_CloseTransfers::closeWhileDownloading()
{
    QFETCH(bool, letFinish);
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
        reply(letFinish ? Prompt::Answer::Yes : Prompt::Answer::No);
    });
    window.close();
    QCOMPARE(questions, 1);
    const QString ini = home.filePath(QStringLiteral("corvalen.ini"));
    if (!letFinish) {
        QCOMPARE(unloaded.count(), 1);
        const cDownload *download = engine.downloads().download(key);
        QVERIFY(download->downInfo.contains(QLatin1String("Corvalen was shutdown")));
        QFile saved(home.filePath(QStringLiteral("downloads.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains(FileName.toUtf8()));
    } else {
        QCOMPARE(unloaded.count(), 0);
        QVERIFY(!window.chkAutoConnect().isChecked());
        QVERIFY(!window.chkAllowIncoming().isChecked());
        QVERIFY(!engine.connections().AllowIncoming());
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.count(), 1, WaitMs);
        QCOMPARE(engine.downloads().download(key)->downStatus(), cDownload::StatusCompleted);
        for (const char *key : {"AutoConnect", "AllowIncoming"})
            QCOMPARE(readIniValue(ini, QStringLiteral("Hosts"), QLatin1String(key), {}),
                     QStringLiteral("True"));
    }
    Prompt::setAsker({});
    source.sendLine(QStringLiteral("quit"));
    QVERIFY(source.waitForFinished());
    resetGlobals();
}

QTEST_MAIN(tst_CloseTransfers)
#include "tst_closetransfers.moc"
