// Downloads from real peers: corvnode processes on loopback, the source sharing a folder through
// its own library server. A transfer killed half-way resumes from where it stopped, and a source
// that cannot be reached sends its file through a push routed by the node both are connected
// to.

#include "nodenetwork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AddressSource = QStringLiteral("127.0.0.21");
const QString AddressTaker = QStringLiteral("127.0.0.22");
const QString AddressHub = QStringLiteral("127.0.0.23");
const QString FileName = QStringLiteral("river.bin");
constexpr qsizetype FileSize = 2 * 1024 * 1024;
constexpr int LibraryWaitMs = 30000;
constexpr int TransferMs = 90000;

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds the lines to the settings file's section, which is written when missing.
bool addSettings(const QTemporaryDir &home, const QString &section, const QString &lines)
{
    QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
    if (!ini.open(QIODevice::ReadWrite))
        return false;
    QString text = QString::fromUtf8(ini.readAll());
    const QString head = u'[' + section + QStringLiteral("]\n");
    if (text.contains(head))
        text.replace(head, head + lines);
    else
        text += head + lines;
    const QByteArray bytes = text.toUtf8();
    return ini.resize(0) && ini.seek(0) && ini.write(bytes) == bytes.size();
}

// The only file in a folder, or empty.
QString onlyFile(const QString &folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return files.size() == 1 ? folder + u'/' + files.first() : QString();
}

// A node sharing one file at an upload rate (thousands of bytes a second).
struct Source
{
    Source(const QByteArray &content, int uploadRate)
    {
        QFile file(shared.filePath(FileName));
        ok = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        file.close();
        ok = ok &&
             writeNodeSettings(home, AddressSource, false, 5,
                               {QStringLiteral("SharedExtensions=bin")}) &&
             addSettings(home, QStringLiteral("Uploads"),
                         QStringLiteral("MaximumUploadSpeed=%1\n").arg(uploadRate));
    }
    QTemporaryDir home, shared;
    bool ok = false;
};

// A downloading node's data folder with its temporary and download folders.
struct Taker
{
    Taker()
    {
        ok = writeNodeSettings(home, AddressTaker, false, 5) &&
             addSettings(home, QStringLiteral("Downloads"),
                         QStringLiteral("TempDirectory=%1\n"
                                        "DownloadsDirectory=%2\n")
                             .arg(temp(), done()));
    }
    QString temp() const { return home.filePath(QStringLiteral("temp")); }
    QString done() const { return home.filePath(QStringLiteral("done")); }
    QTemporaryDir home;
    bool ok = false;
};

QString key()
{
    return FileName + QString::number(FileSize);
}

} // namespace

class tst_Peers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAndResumedFromASharingNode();
    void pushThroughAConnectedNode();

private:
    QByteArray m_content;
};

void tst_Peers::initTestCase()
{
    m_content.resize(FileSize);
    for (qsizetype i = 0; i < m_content.size(); ++i)
        m_content[i] = char((i * 13 + i / 509) & 0xff);
}

void tst_Peers::killedAndResumedFromASharingNode()
{
    // About 400 KB a second: the transfer is still running when the taker is killed.
    Source source(m_content, 400);
    QVERIFY(source.ok);
    NodeProcess sharer(QStringLiteral(CORVNODE_BIN));
    const QString port = startNode(sharer, source.home, AddressSource,
                                   {QStringLiteral("--share"), source.shared.path()});
    QVERIFY(!port.isEmpty());
    QVERIFY(!waitLine(sharer, QStringLiteral("library scanned 2"), LibraryWaitMs).isEmpty());

    Taker taker;
    QVERIFY(taker.ok);
    const QString command = QStringLiteral("download %1 %2 %3:%4 1")
                                .arg(FileName)
                                .arg(FileSize)
                                .arg(AddressSource, port);
    qint64 held = 0;
    {
        NodeProcess node(QStringLiteral(CORVNODE_BIN));
        QVERIFY(!startNode(node, taker.home, AddressTaker).isEmpty());
        node.sendLine(command);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(onlyFile(taker.temp())).size() > 300000, TransferMs);
        node.kill();
        held = QFileInfo(onlyFile(taker.temp())).size();
        QVERIFY(held < FileSize);
    }
    QCOMPARE(fileBytes(onlyFile(taker.temp())), m_content.left(held));

    // Started again, the taker asks for the rest from ten bytes before what it holds.
    NodeProcess again(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(again, taker.home, AddressTaker).isEmpty());
    QVERIFY(
        !waitLine(again, QStringLiteral("download %1 done .*").arg(key()), TransferMs).isEmpty());
    QCOMPARE(sha256(fileBytes(taker.done() + u'/' + FileName)), sha256(m_content));
    QVERIFY(QDir(taker.temp()).isEmpty());
    QVERIFY(
        !waitLine(sharer, QStringLiteral("upload log %1 .*\"GET /get/1/%2 HTTP/1\\.0\" 206 %3 .*")
                              .arg(QRegularExpression::escape(AddressTaker), FileName)
                              .arg(FileSize - (held - 10)))
             .isEmpty());
    again.sendLine(QStringLiteral("quit"));
    QVERIFY(again.waitForFinished());
}

void tst_Peers::pushThroughAConnectedNode()
{
    QTemporaryDir hubHome;
    QVERIFY(writeNodeSettings(hubHome, AddressHub, false, 5));
    NodeProcess hub(QStringLiteral(CORVNODE_BIN));
    const QString hubPort = startNode(hub, hubHome, AddressHub);
    QVERIFY(!hubPort.isEmpty());
    const QString toHub = AddressHub + u':' + hubPort;

    // The source is firewalled: it takes no connection and only dials out.
    Source source(m_content, 100000);
    QVERIFY(source.ok);
    QVERIFY(
        addSettings(source.home, QStringLiteral("Network"), QStringLiteral("Firewalled=True\n")));
    NodeProcess sharer(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(sharer, source.home, AddressSource,
                       {QStringLiteral("--share"), source.shared.path(),
                        QStringLiteral("--connect"), toHub})
                 .isEmpty());
    QVERIFY(!waitLine(sharer, QStringLiteral("library scanned 2"), LibraryWaitMs).isEmpty());
    const QString servent =
        waitLine(sharer, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);
    QVERIFY(!waitLine(sharer, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());

    Taker taker;
    QVERIFY(taker.ok);
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    QVERIFY(
        !startNode(node, taker.home, AddressTaker, {QStringLiteral("--connect"), toHub}).isEmpty());
    QVERIFY(!waitLine(node, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    // The hit passes the hub, which so learns the way back to the source for the push.
    node.sendLine(QStringLiteral("query river"));
    const QString hit = waitLine(node,
                                 QStringLiteral("hit slot \\d+ servent %1 results 1 from (\\S+) "
                                                "bytes [0-9A-F]+")
                                     .arg(servent),
                                 LibraryWaitMs);
    QVERIFY(!hit.isEmpty());
    const QString from = hit.section(QLatin1Char(' '), 8, 8);
    // The hit says so: the push flag in the first flags byte after the vendor code.
    const QByteArray hitBytes = QByteArray::fromHex(hit.section(QLatin1Char(' '), -1).toLatin1());
    const QByteArray trailer = hitBytes.right(32);
    QVERIFY(trailer.startsWith("CORV"));
    QVERIFY(quint8(trailer.at(5)) & 0x01);

    node.sendLine(QStringLiteral("download %1 %2 %3 1 %4 push")
                      .arg(FileName)
                      .arg(FileSize)
                      .arg(from, servent.toLower()));
    QVERIFY(!waitLine(node, QStringLiteral("download %1 status 1( .*)?").arg(key())).isEmpty());
    QVERIFY(!waitLine(sharer, QStringLiteral("push for me index 1 from %1:\\d+ servent .*")
                                  .arg(QRegularExpression::escape(AddressTaker)))
                 .isEmpty());
    const QString done =
        waitLine(node, QStringLiteral("download %1 done .*").arg(key()), TransferMs);
    QCOMPARE(done.section(QLatin1Char(' '), 3), taker.done() + u'/' + FileName);
    QCOMPARE(sha256(fileBytes(taker.done() + u'/' + FileName)), sha256(m_content));
    QVERIFY(QDir(taker.temp()).isEmpty());
    // The source never took a connection: the file came over the connection it opened.
    QVERIFY2(!sharer.lines().join(u'\n').contains(QLatin1String("accepted socket")),
             qPrintable(sharer.lines().join(u'\n')));
    node.sendLine(QStringLiteral("quit"));
    QVERIFY(node.waitForFinished());
}

QTEST_GUILESS_MAIN(tst_Peers)
#include "tst_peers.moc"
