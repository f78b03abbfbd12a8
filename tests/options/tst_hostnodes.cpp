// The host and spam lists acting at once on a running client X (engine here, on 127.0.0.61)
// with corvnode peers on 127.0.0.x: a blocked address is refused, an always-allowed one is
// admitted beyond the connection limit, a banned query text goes no further.
#include "cnetworkengine.h"
#include "globals.h"
#include "hostlists.h"
#include "nodenetwork.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AddressX = QStringLiteral("127.0.0.61");
const QString AddressA = QStringLiteral("127.0.0.62");
const QString AddressB = QStringLiteral("127.0.0.63");
const QString Blocked = QStringLiteral("127.0.0.3");
constexpr int SettleTimeoutMs = 30000;

} // namespace

class tst_HostNodes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blockedAddressIsRefused();
    void alwaysAllowedBeyondTheLimit();
    void bannedQueryGoesNoFurther();

private:
    // Starts a node on the address that connects to X; its port, empty when it did not start.
    QString startPeer(NodeProcess &node, QTemporaryDir &home, const QString &address,
                      const QStringList &more = {});

    QTemporaryDir m_homeX;
    std::unique_ptr<cNetworkEngine> m_engine;
    QString m_peerX;
};

void tst_HostNodes::init()
{
    QVERIFY(writeNodeSettings(m_homeX, AddressX, false, 1));
    cNetworkEngine::loadSettings(m_homeX.path());
    globals().AllowIncoming = true;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(AddressX));
    m_engine->startOnFreePort();
    m_peerX = AddressX + QLatin1Char(':') + QString::number(m_engine->pool().listenPort());
}

void tst_HostNodes::cleanup()
{
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    resetGlobals();
}

QString tst_HostNodes::startPeer(NodeProcess &node, QTemporaryDir &home, const QString &address,
                                 const QStringList &more)
{
    if (!writeNodeSettings(home, address, false, 5))
        return {};
    return startNode(node, home, address, QStringList{QStringLiteral("--connect"), m_peerX} + more);
}

void tst_HostNodes::blockedAddressIsRefused()
{
    HostLists lists;
    QVERIFY(lists.AddNewIP(HostLists::Blocked, Blocked));
    QSignalSpy rejected(&m_engine->pool(), &frmSockets::connectionRejected);
    QTemporaryDir home;
    NodeProcess blocked(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startPeer(blocked, home, Blocked).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rejected.isEmpty(), SettleTimeoutMs);
    QCOMPARE(rejected.first().at(0).toString(), Blocked);
    QCOMPARE(rejected.first().at(1).toString(), QStringLiteral("blocked"));
    QCOMPARE(m_engine->connections().ConnectionsEstablished(), 0);

    // Removed from the list, the same address is let in at once.
    QVERIFY(lists.RemoveIP(HostLists::Blocked, Blocked));
    NodeProcess again(QStringLiteral(CORVNODE_BIN));
    QTemporaryDir homeAgain;
    QVERIFY(!startPeer(again, homeAgain, Blocked).isEmpty());
    QVERIFY(!waitLine(again, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 1, SettleTimeoutMs);
}

void tst_HostNodes::alwaysAllowedBeyondTheLimit()
{
    QTemporaryDir homeA, homeB;
    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startPeer(a, homeA, AddressA).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 1, SettleTimeoutMs);
    // One connection is the limit: B would only be a helper.
    QVERIFY(m_engine->connections().admitIncoming(AddressB) != ConnectionReceiver::TypeIncoming);

    HostLists lists;
    QVERIFY(lists.AddNewIP(HostLists::AlwaysAllow, AddressB));
    QCOMPARE(m_engine->connections().admitIncoming(AddressB), ConnectionReceiver::TypeIncoming);
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startPeer(b, homeB, AddressB).isEmpty());
    QVERIFY(!waitLine(b, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 2, SettleTimeoutMs);
}

void tst_HostNodes::bannedQueryGoesNoFurther()
{
    m_engine->connections().setMaximumConnections(5);
    QTemporaryDir homeA, homeB;
    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startPeer(b, homeB, AddressB,
                       {QStringLiteral("--fake-share"), QStringLiteral("lake tune.mp3"),
                        QStringLiteral("--verbose")})
                 .isEmpty());
    QVERIFY(!startPeer(a, homeA, AddressA).isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    QVERIFY(!waitLine(b, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 2, SettleTimeoutMs);

    HostLists lists;
    QVERIFY(lists.AddNewSpam(QStringLiteral("free music now")));
    // Same first ten characters: banned too. Then a plain query behind it on the same link.
    a.sendLine(QStringLiteral("query free music forever"));
    a.sendLine(QStringLiteral("query lake"));
    QVERIFY(!waitLine(b, QStringLiteral("library query \"lake\" socket \\d+")).isEmpty());
    for (const QString &line : b.lines())
        QVERIFY2(!line.contains(QStringLiteral("free music")), qPrintable(line));

    // Taken off the list, the text passes again.
    QVERIFY(lists.RemoveSpam(QStringLiteral("free music now")));
    a.sendLine(QStringLiteral("query free music forever"));
    QVERIFY(
        !waitLine(b, QStringLiteral("library query \"free music forever\" socket \\d+")).isEmpty());
}

QTEST_MAIN(tst_HostNodes)
#include "tst_hostnodes.moc"
