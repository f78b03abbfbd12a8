#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "clibrary.h"
#include "modglobalthings.h"
#include "poolfixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Connect04 = "GNUTELLA CONNECT/0.4\n\n";
const QByteArray Ok04 = "GNUTELLA OK\n\n";
const QByteArray QueryGuid = QByteArray::fromHex("11223344556677889900AABBCCDDEEFF");
const QByteArray ServentId = QByteArray::fromHex("0F0E0D0C0B0A09080706050403020100");
constexpr int LibraryWaitMs = 20000;

void writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(size, 'x')) == size);
}

} // namespace

// The client's side of the library with a real library server: the scan's totals reach what
// our pongs announce, and a match comes back as a query hit on the connection that asked, and
// only on that connection.
class tst_Library : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scanSetsTheSharedTotals();
    void matchIsAnsweredOnTheAskingConnection();
    void answerForAReleasedSlotIsDropped();

private:
    // A raw peer that has finished the 0.4 handshake with the pool; its slot index.
    int connectPeer();

    QTemporaryDir m_dir;
    std::unique_ptr<PoolFixture> m_net;
    std::unique_ptr<cLibrary> m_library;
    std::unique_ptr<ScriptedPeer> m_peer;
};

void tst_Library::init()
{
    m_net = std::make_unique<PoolFixture>();
    const QString shared = m_dir.filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    writeFile(shared + "/river song.txt", 1000);
    writeFile(shared + "/other.txt", 2048);
    writeFile(shared + "/skipped.bin", 10);

    Globals &g = globals();
    g.ProgramFolder = m_dir.filePath("home");
    QVERIFY(QDir().mkpath(g.ProgramFolder));
    g.SharedDirectories = shared;
    g.SharedExtensions = "txt";
    g.MaxHitsReturned = 64;
    g.TTL = 5;
    g.ConnectionSpeed = 56;
    g.WebInterfaceEnabled = true;
    g.ClientID = ServentId;
    g.MyPortBytes = QByteArray::fromHex("CA18");
    g.MyIPBytes = QByteArray::fromHex("7F000001");

    m_library = std::make_unique<cLibrary>(*m_net->pool);
    QVERIFY2(m_library->start(CORVDB_BIN, g.ProgramFolder), qPrintable(m_library->errorString()));
    QSignalSpy updated(m_library.get(), &cLibrary::libraryUpdated);
    m_library->RescanFiles();
    QVERIFY(g.LibraryScanning);
    QVERIFY(updated.wait(LibraryWaitMs));
}

void tst_Library::cleanup()
{
    m_peer.reset();
    m_library.reset();
    m_net.reset();
}

int tst_Library::connectPeer()
{
    m_net->connections.setAllowIncoming(true);
    m_net->connections.setMaximumConnections(4);
    QSignalSpy accepted(m_net->pool.get(), &frmSockets::connectionAccepted);
    m_peer = m_net->peer();
    if (accepted.isEmpty() && !accepted.wait())
        return -1;
    m_peer->send(Connect04);
    if (!m_peer->waitFor(Ok04))
        return -1;
    return accepted.first().at(0).toInt();
}

void tst_Library::scanSetsTheSharedTotals()
{
    const Globals &g = globals();
    QVERIFY(!g.LibraryScanning);
    // What the library server counts: the two text files and its own page of shared files.
    cFileDBInterface *db = m_library->Sharing().fileDB();
    QCOMPARE(db->availableFileCount(), 3.0);
    QCOMPARE(g.SharedFilesBytes, modGlobalThings::LongToString(3));
    QCOMPARE(g.SharedKBBytes, modGlobalThings::LongToString(qRound(db->totalFileSize() / 1024)));
    QVERIFY(db->totalFileSize() >= 1000 + 2048);
}

void tst_Library::matchIsAnsweredOnTheAskingConnection()
{
    const int slot = connectPeer();
    QVERIFY(slot >= 0);
    const qsizetype before = m_peer->received().size();
    QSignalSpy sent(m_library.get(), &cLibrary::replySent);
    m_library->queueSearch("river", QueryGuid, slot);
    QVERIFY(sent.wait(LibraryWaitMs));
    const QByteArray reply = sent.first().at(1).toByteArray();
    QVERIFY(m_peer->waitForBytes(before + reply.size()));
    QCOMPARE(m_peer->received().mid(before), reply);

    // Header: the query's identifier, a query hit with our TTL and no hops.
    QCOMPARE(reply.left(16), QueryGuid);
    QCOMPARE(reply.mid(16, 3), QByteArray::fromHex("810500"));
    // Row 0 is the page of shared files, then the files by name: other.txt, river song.txt.
    const QByteArray record = QByteArray::fromHex("02000000"
                                                  "E8030000") +
                              "river song.txt" + QByteArray(2, '\0');
    // Count, port, address, speed, the one record, then the trailer and our identity.
    QCOMPARE(reply.mid(19, 4), modGlobalThings::LongToString(record.size() + 43));
    QCOMPARE(reply.mid(23, 11), QByteArray::fromHex("01"
                                                    "CA18"
                                                    "7F000001"
                                                    "38000000"));
    QCOMPARE(reply.mid(34, record.size()), record);
    QCOMPARE(reply.mid(34 + record.size(), 8), QByteArray::fromHex("434F5256"
                                                                   "02"
                                                                   "1C"
                                                                   "03"
                                                                   "18"));
    QCOMPARE(reply.right(16), ServentId);
    QCOMPARE(m_net->pool->Sockets(slot)->mvarSearchHitOutMine, 1);
}

void tst_Library::answerForAReleasedSlotIsDropped()
{
    const int slot = connectPeer();
    QVERIFY(slot >= 0);
    QSignalSpy dropped(m_library.get(), &cLibrary::replyDropped);
    QSignalSpy sent(m_library.get(), &cLibrary::replySent);
    m_library->queueSearch("river", QueryGuid, slot);
    // The connection goes and its slot is handed out again before the answer arrives.
    m_net->pool->KillThisSocket(slot, frmSockets::ReasonClosedByUser);
    QCOMPARE(m_net->pool->GetNewSocket(), slot);
    QVERIFY(dropped.wait(LibraryWaitMs));
    QCOMPARE(dropped.first().at(0).toInt(), slot);
    QVERIFY(sent.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Library)
#include "tst_library.moc"
