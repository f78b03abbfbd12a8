/*
 * Checks the pong and ping messages that the builders make from the settings in globals(). That
 * state is shared by all tests, so init resets and refills it before each one, and a test may
 * change it freely. The pong is compared byte for byte, the null pong is derived from it, and the
 * ping is read back through cMSG. The last test checks when a builder returns an empty result
 * instead of a message.
 */
#include "cmsg.h"
#include "globals.h"
#include "messagebuilders.h"

#include <QtTest>

namespace {

// All 16 bytes differ, so an identifier that is shifted or reversed shows up in the comparison.
const QByteArray PingGuid = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");

} // namespace

class tst_Builders : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again before each data row.
    void init();
    void pongIsExact();
    void nullPongDiffersOnlyInTTLAndPort();
    void ownPingTTL_data();
    void ownPingTTL();
    void failedBuildGivesNothing_data();
    void failedBuildGivesNothing();
};

void tst_Builders::init()
{
    resetGlobals();
    Globals &g = globals();
    g.TTL = 7;
    // This and the next three values are already in message order: the pong below holds the same
    // bytes unchanged.
    g.MyPortBytes = QByteArray::fromHex("CA18");
    g.MyIPBytes = QByteArray::fromHex("7F000001");
    g.SharedFilesBytes = QByteArray::fromHex("2A000000");
    g.SharedKBBytes = QByteArray::fromHex("00100000");
}

void tst_Builders::pongIsExact()
{
    const auto pong = modMain::MakePong(PingGuid);
    QVERIFY(pong);
    QCOMPARE(pong->size(), 37);
    // After the identifier come function 1, TTL 7, hops 0 and the data length, 14 with its lowest
    // byte first. The data is 2 bytes of port and 4 each of address, file count and size, so 23 +
    // 14 = 37 bytes.
    QCOMPARE(pong->toHex().toUpper(), QByteArray("00112233445566778899AABBCCDDEEFF"
                                                 "01"
                                                 "07"
                                                 "00"
                                                 "0E000000"
                                                 "CA18"
                                                 "7F000001"
                                                 "2A000000"
                                                 "00100000"));
}

void tst_Builders::nullPongDiffersOnlyInTTLAndPort()
{
    const auto pong = modMain::MakePong(PingGuid);
    const auto nullPong = modMain::MakeNullPong(PingGuid);
    QVERIFY(pong && nullPong);
    QCOMPARE(nullPong->size(), 37);
    QByteArray expected = *pong;
    // Byte 17 is the TTL, after the 16-byte identifier and the function byte; 23 and 24 are the
    // port, the first data after the 23-byte header.
    expected[17] = 1;
    expected[23] = 0;
    expected[24] = 0;
    QCOMPARE(nullPong->toHex(), expected.toHex());
}

void tst_Builders::ownPingTTL_data()
{
    QTest::addColumn<int>("hostCacheCount");
    QTest::addColumn<int>("ttl");

    QTest::newRow("empty cache") << 0 << 7;
    // 199 and 200 stand on either side of the limit: from 200 known hosts on, the ping's TTL drops
    // from the setting to 1.
    QTest::newRow("199 hosts") << 199 << 7;
    QTest::newRow("200 hosts") << 200 << 1;
    QTest::newRow("5000 hosts") << 5000 << 1;
}

void tst_Builders::ownPingTTL()
{
    QFETCH(int, hostCacheCount);
    QFETCH(int, ttl);

    const auto ping = modMain::MakeMyPing(hostCacheCount);
    QVERIFY(ping);
    cMSG msg;
    msg.setMessage(*ping);
    QCOMPARE(msg.getMessageLength(), 23);
    QCOMPARE(msg.Function_ID(), 0x00);
    QCOMPARE(msg.TTL(), ttl);
    QCOMPARE(msg.Hops(), 0);
    QCOMPARE(msg.Data_Length(), 0);

    const auto next = modMain::MakeMyPing(hostCacheCount);
    QVERIFY(next);
    // Each ping needs an identifier of its own, even when built from the same arguments.
    QVERIFY(next->left(16) != ping->left(16));
}

void tst_Builders::failedBuildGivesNothing_data()
{
    QTest::addColumn<QByteArray>("guid");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<QByteArray>("ipBytes");
    QTest::addColumn<bool>("pongBuilt");
    QTest::addColumn<bool>("nullPongBuilt");
    QTest::addColumn<bool>("pingBuilt");

    QTest::newRow("all good") << PingGuid << 7 << QByteArray::fromHex("7F000001") << true << true
                              << true;
    // The ping makes its own identifier, so a short one spoils only the two pongs.
    QTest::newRow("identifier too short")
        << PingGuid.left(15) << 7 << QByteArray::fromHex("7F000001") << false << false << true;
    // 300 does not fit the one-byte field. The null pong still succeeds because its TTL is 1
    // whatever the setting.
    QTest::newRow("TTL setting above a byte")
        << PingGuid << 300 << QByteArray::fromHex("7F000001") << false << true << false;
    QTest::newRow("negative TTL setting")
        << PingGuid << -1 << QByteArray::fromHex("7F000001") << false << true << false;
    // Both pongs carry the address; the ping has no data and does not need it.
    QTest::newRow("own address missing") << PingGuid << 7 << QByteArray() << false << false << true;
}

void tst_Builders::failedBuildGivesNothing()
{
    QFETCH(QByteArray, guid);
    QFETCH(int, ttl);
    QFETCH(QByteArray, ipBytes);
    QFETCH(bool, pongBuilt);
    QFETCH(bool, nullPongBuilt);
    QFETCH(bool, pingBuilt);

    // 300 and -1 both fit a qint16, so the bad value reaches the builders unchanged.
    globals().TTL = qint16(ttl);
    globals().MyIPBytes = ipBytes;
    QCOMPARE(modMain::MakePong(guid).has_value(), pongBuilt);
    QCOMPARE(modMain::MakeNullPong(guid).has_value(), nullPongBuilt);
    // With 0 hosts the ping uses the TTL setting; from 200 on it would use 1 and the bad setting
    // would not matter.
    QCOMPARE(modMain::MakeMyPing(0).has_value(), pingBuilt);
}

QTEST_GUILESS_MAIN(tst_Builders)
#include "tst_builders.moc"
