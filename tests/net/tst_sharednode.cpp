// Two corvnode processes on loopback, B sharing a folder through its own library server: a
// query from A for a shared file's name comes back from B as our query hit, byte for byte,
// and again soon after B's library server was killed.

#include "childprocesses.h"
#include "modglobalthings.h"
#include "nodenetwork.h"
#include "scriptedpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString AddressA = QStringLiteral("127.0.0.5");
const QString AddressB = QStringLiteral("127.0.0.6");
// In milliseconds. Used where an answer depends on the library server, which has to start and scan
// the folder first.
constexpr int LibraryWaitMs = 30000;

} // namespace

class tst_SharedNode : public QObject
{
    Q_OBJECT

private slots:
    void queryIsAnsweredFromTheSharedFolder();
    void queryIsAnsweredAgainAfterTheLibraryServerIsKilled();
};

void tst_SharedNode::queryIsAnsweredFromTheSharedFolder()
{
    // Declared before the node processes, so the folders are removed only after those objects have
    // been destroyed.
    QTemporaryDir homeA, homeB, shared;
    QFile file(shared.filePath(QStringLiteral("river song.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1000, 'x')) == 1000);
    // Closing writes out the buffered bytes, so the scan finds the full 1000 that the record below
    // expects.
    file.close();
    QVERIFY(writeNodeSettings(homeA, AddressA, false, 5));
    QVERIFY(writeNodeSettings(
        homeB, AddressB, false, 5,
        {QStringLiteral("SharedExtensions=txt"), QStringLiteral("WebInterfaceEnabled=True")}));

    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    // B has to start first, because A is given B's port on its command line.
    const QString portB = startNode(b, homeB, AddressB, {QStringLiteral("--share"), shared.path()});
    QVERIFY(!portB.isEmpty());
    // One file counts as 2 because the page of shared files has a row as well. A query sent before
    // this line could find an empty library.
    QVERIFY(!waitLine(b, QStringLiteral("library scanned 2"), LibraryWaitMs).isEmpty());
    // Cuts off the leading word and keeps the 32 hex digits, which are used in the pattern for the
    // hit and compared with its last 16 bytes.
    const QString servent = waitLine(b, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);

    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(a, homeA, AddressA,
                       {QStringLiteral("--connect"), AddressB + QLatin1Char(':') + portB})
                 .isEmpty());
    // The query goes only to connected peers, so it has to wait for the link to B.
    QVERIFY(!waitLine(a, QStringLiteral("connection .* socket 0 connected")).isEmpty());
    a.sendLine(QStringLiteral("query river"));

    const QString hitLine =
        waitLine(a,
                 QStringLiteral("hit slot 0 servent ") + servent + " results 1 from " +
                     QRegularExpression::escape(AddressB) + ':' + portB + " bytes [0-9A-F]+",
                 LibraryWaitMs);
    QVERIFY(!hitLine.isEmpty());
    // The last field of the line is the whole message in hex, header included.
    const QByteArray hit = QByteArray::fromHex(hitLine.section(' ', -1).toLatin1());
    // B must report the same length that A received.
    QVERIFY(!waitLine(b, QStringLiteral("library reply socket \\d+ length %1").arg(hit.size()))
                 .isEmpty());

    // Row 0 is B's page of shared files, row 1 the one shared file.
    const QByteArray record = QByteArray::fromHex("01000000"
                                                  "E8030000") +
                              "river song.txt" + QByteArray(2, '\0');
    // The record has 4 + 4 + 14 + 2 = 24 bytes, so the hit has 23 + 11 + 24 + 16 + 16 = 90 and its
    // length field holds 67.
    QCOMPARE(hit.size(), 23 + 11 + record.size() + 16 + 16);
    QCOMPARE(hit.mid(16, 3), QByteArray::fromHex("810700"));
    QCOMPARE(hit.mid(19, 4), modGlobalThings::LongToString(hit.size() - 23));
    QCOMPARE(quint8(hit.at(23)), quint8(1));
    QCOMPARE(hit.mid(24, 2), modGlobalThings::IntToString(portB.toInt()));
    QCOMPARE(hit.mid(26, 4), QByteArray::fromHex("7F000006"));
    // Records begin at 23 + 11 = 34. The 4 speed bytes before them are not compared.
    QCOMPARE(hit.mid(34, record.size()), record);
    const QByteArray trailer = hit.mid(34 + record.size(), 16);
    // The final 18 comes from WebInterfaceEnabled=True in B's settings; without a web server that
    // byte is 00.
    QCOMPARE(trailer.left(8), QByteArray("CORV") + QByteArray::fromHex("021C0318"));
    // Bytes 8 to 10 hold the version and 12 to 15 the uptime. Both can differ between runs or
    // builds, so only the zero between them is checked.
    QCOMPARE(trailer.at(11), '\0');
    QCOMPARE(hit.right(16).toHex().toUpper(), servent.toLatin1());
}

void tst_SharedNode::queryIsAnsweredAgainAfterTheLibraryServerIsKilled()
{
    QTemporaryDir homeA, homeB, shared;
    QFile file(shared.filePath(QStringLiteral("river song.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1000, 'x')) == 1000);
    file.close();
    QVERIFY(writeNodeSettings(homeA, AddressA, false, 5));
    QVERIFY(writeNodeSettings(homeB, AddressB, false, 5, {QStringLiteral("SharedExtensions=txt")}));

    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    const QString portB = startNode(b, homeB, AddressB, {QStringLiteral("--share"), shared.path()});
    QVERIFY(!portB.isEmpty());
    QVERIFY(!waitLine(b, QStringLiteral("library scanned 2"), LibraryWaitMs).isEmpty());
    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(a, homeA, AddressA,
                       {QStringLiteral("--connect"), AddressB + QLatin1Char(':') + portB})
                 .isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("connection .* socket 0 connected")).isEmpty());

    const QList<qint64> library = childrenOf(b.processId());
    // The library server is B's only child process, which is how its process number is found.
    QCOMPARE(library.size(), 1);
    // SIGKILL cannot be caught, so the server ends without any chance to tell B or to tidy up.
    QCOMPARE(::kill(pid_t(library.first()), SIGKILL), 0);
    QElapsedTimer sinceKill;
    sinceKill.start();
    // A new query every second until one is answered.
    const QRegularExpression hit = nodeLine(QStringLiteral("hit slot 0 servent [0-9A-F]{32} "
                                                           "results 1 from ") +
                                            QRegularExpression::escape(AddressB) + ".*");
    QString answer;
    // A query sent while the library server is down may stay without an answer, so each pass sends
    // a new one and waits up to a second for the hit.
    while (answer.isEmpty() && sinceKill.elapsed() < 10000) {
        a.sendLine(QStringLiteral("query river"));
        answer = a.waitForLine(hit, 1000);
    }
    // On failure the output of B is printed, as it is the node that had to recover.
    QVERIFY2(!answer.isEmpty(), qPrintable(b.lines().join(u'\n')));
    // The last pass may begin just before the limit and be answered after it: one begun at 9.9 s
    // can end at 10.9 s, which still has to fail.
    QVERIFY2(sinceKill.elapsed() < 10000, qPrintable(QString::number(sinceKill.elapsed())));
    const QList<qint64> restarted = childrenOf(b.processId());
    QCOMPARE(restarted.size(), 1);
    // One child again, with another process number: B has replaced the killed server and not
    // merely answered from what it had.
    QVERIFY(restarted.first() != library.first());
}

// Creates a QCoreApplication without a GUI, which the child processes and their timed waits can
// run under.
QTEST_GUILESS_MAIN(tst_SharedNode)
#include "tst_sharednode.moc"
