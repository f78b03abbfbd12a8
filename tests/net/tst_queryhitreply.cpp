/*
 * Checks the bytes of query hit replies built from a query identifier, ready-made records and a
 * QueryHitIdentity, and then the identity that is derived from the global settings and upload
 * statistics. A reply is a 23-byte header, 11 bytes of hit fields, the records, a 16-byte trailer
 * and the 16-byte servent identifier, and the cases compare it at these offsets or parse it back
 * through cMSG. Globals and cStat are shared by the whole process, so init() resets both before a
 * case runs.
 */
#include "cmsg.h"
#include "csearchhitserver.h"
#include "cstat.h"
#include "globals.h"
#include "programversion.h"
#include "queryhitreply.h"

#include <QtTest>

namespace {

// Sixteen different bytes, none of them shared with ServentId, so a shifted, reversed or swapped
// copy shows up in a comparison.
const QByteArray QueryGuid = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
const QByteArray ServentId = QByteArray::fromHex("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");

// A result record of exactly 20 bytes: index, size, 10-character name, NUL, NUL.
QByteArray record20(char index)
{
    QByteArray record;
    // The index is a 4-byte number, low byte first: 1 gives 01 00 00 00. The offsets in flags()
    // and the padding in payloadLimit() rely on 4 + 4 + 10 + 2 = 20 bytes.
    record += char(index);
    record += QByteArray(3, '\0');
    record += QByteArray::fromHex("E8030000"); // 1000 bytes
    record += "abcdef.txt";
    record += '\0';
    record += '\0';
    return record;
}

// The flag members are not set here. layoutIsExact() expects the same flag bytes as the "plain"
// row of flags_data(), so their defaults have to be false.
QueryHitIdentity identity()
{
    QueryHitIdentity me;
    me.ttl = 7;
    // Low byte first: CA 18 is read back as 0x18CA, port 6346. The address bytes below go out in
    // reading order.
    me.portBytes = QByteArray::fromHex("CA18");
    me.ipBytes = QByteArray::fromHex("7F000002");
    me.speed = 56;
    me.uptimeMinutes = 90;
    me.clientId = ServentId;
    return me;
}

} // namespace

class tst_QueryHitReply : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutIsExact();
    void flags_data();
    void flags();
    void parsesBackAsOurs();
    void longIdentifierIsCut();
    void invalidPartsGiveNothing_data();
    void invalidPartsGiveNothing();
    void payloadLimit_data();
    void payloadLimit();
    void currentIdentity_data();
    void currentIdentity();
};

void tst_QueryHitReply::init()
{
    // QtTest calls init() before each test function and each data row, so an upload counted in one
    // row of currentIdentity() does not reach the next.
    resetGlobals();
    cStat::instance().reset();
}

void tst_QueryHitReply::layoutIsExact()
{
    const QByteArray hit = record20(1) + record20(2);
    const auto reply = MakeQueryHitReply(QueryGuid, hit, 2, identity());
    QVERIFY(reply);
    // 23 + 11 + 40 + 16 + 16 = 106. The length field leaves out the header, so it holds 106 - 23 =
    // 83, or 0x53.
    QCOMPARE(reply->size(), 106);
    // Numbers go out low byte first: speed 56 is 38 00 00 00 and uptime 90 is 5A 00 00 00. The
    // version is the one part taken from constants, in the order revision, minor, major, so a new
    // release does not break the comparison.
    const QByteArray expected = QueryGuid +
                                QByteArray::fromHex("81"
                                                    "07"
                                                    "00"
                                                    "53000000") // 83
                                + QByteArray::fromHex("02"
                                                      "CA18"
                                                      "7F000002"
                                                      "38000000") +
                                hit + QByteArray("CORV") +
                                QByteArray::fromHex("02"
                                                    "1C"
                                                    "03"
                                                    "00") +
                                QByteArray(1, char(VersionRevision)) +
                                QByteArray(1, char(VersionMinor)) +
                                QByteArray(1, char(VersionMajor)) +
                                QByteArray::fromHex("00"
                                                    "5A000000") +
                                ServentId;
    QCOMPARE(reply->toHex(), expected.toHex());
}

void tst_QueryHitReply::flags_data()
{
    QTest::addColumn<bool>("firewalled");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("hasUploaded");
    QTest::addColumn<bool>("webServer");
    QTest::addColumn<int>("qhd1");
    QTest::addColumn<int>("qhd2");
    QTest::addColumn<int>("privateFlags");

    // Compared with this row, firewalled adds 0x01 to the first byte, busy adds 0x04 and
    // hasUploaded 0x18 to the second, and webServer adds 0x18 to the private byte. With all of the
    // first three set, the second byte is 0x03 + 0x04 + 0x18 = 0x1F.
    QTest::newRow("plain") << false << false << false << false << 0x1C << 0x03 << 0x00;
    QTest::newRow("firewalled, full, uploaded")
        << true << true << true << false << 0x1D << 0x1F << 0x00;
    QTest::newRow("uploaded only") << false << false << true << false << 0x1C << 0x1B << 0x00;
    QTest::newRow("busy only") << false << true << false << false << 0x1C << 0x07 << 0x00;
    QTest::newRow("web server") << false << false << false << true << 0x1C << 0x03 << 0x18;
}

void tst_QueryHitReply::flags()
{
    QFETCH(bool, firewalled);
    QFETCH(bool, busy);
    QFETCH(bool, hasUploaded);
    QFETCH(bool, webServer);
    QueryHitIdentity me = identity();
    me.firewalled = firewalled;
    me.busy = busy;
    me.hasUploaded = hasUploaded;
    me.webServer = webServer;
    const auto reply = MakeQueryHitReply(QueryGuid, record20(1), 1, me);
    QVERIFY(reply);
    // 23 + 11 + 20 = 54, which holds only for a single record20() record.
    const qsizetype trailer = cMSG::HeaderLength + 11 + 20;
    QCOMPARE(reply->mid(trailer, 4), QByteArray("CORV"));
    // QTEST fetches the expected value from the named column itself, so these three columns need
    // no QFETCH.
    QTEST(int(quint8(reply->at(trailer + 5))), "qhd1");
    QTEST(int(quint8(reply->at(trailer + 6))), "qhd2");
    QTEST(int(quint8(reply->at(trailer + 7))), "privateFlags");
}

// Builder and parser have to agree here: the reply is read only through the getters of cMSG,
// without offsets.
void tst_QueryHitReply::parsesBackAsOurs()
{
    QueryHitIdentity me = identity();
    me.firewalled = true;
    me.webServer = true;
    const auto reply = MakeQueryHitReply(QueryGuid, record20(1), 1, me);
    QVERIFY(reply);
    cMSG message;
    message.setMessage(*reply);
    QCOMPARE(message.Function_ID(), int(cMSG::Function::QueryHit));
    QCOMPARE(message.QueryHit_NumberOfFiles(), 1);
    QCOMPARE(message.QueryHit_Port(), 0x18CA);
    QCOMPARE(message.QueryHit_IP(), QString("127.0.0.2"));
    QVERIFY(message.QueryHit_TrailerFound());
    QCOMPARE(message.QueryHit_Client(), QByteArray("CORV"));
    QCOMPARE(message.QueryHit_ClientID(), ServentId);
    QCOMPARE(message.QueryHit_Uptime(), 90);
    const auto server =
        message.QueryHit_ServerStuff(message.QueryHit_Speed(), ServentId, message.QueryHit_IP());
    QVERIFY(server);
    // The two flags set above come back under other names: firewalled as shsPushFlag, webServer as
    // shsWebServer.
    QVERIFY(server->shsPushFlag);
    QVERIFY(server->shsWebServer);
    QCOMPARE(server->shsVersion, "Corvalen " + programVersionText());
}

void tst_QueryHitReply::longIdentifierIsCut()
{
    const auto reply = MakeQueryHitReply(QueryGuid + "extra", record20(1), 1, identity());
    QVERIFY(reply);
    QCOMPARE(reply->left(16), QueryGuid);
    // The function byte must follow directly after 16 identifier bytes. If all 21 were copied, the
    // 'e' of "extra" would stand here.
    QCOMPARE(quint8(reply->at(16)), quint8(0x81));
}

void tst_QueryHitReply::invalidPartsGiveNothing_data()
{
    QTest::addColumn<QByteArray>("guid");
    QTest::addColumn<int>("numberOfHits");
    QTest::addColumn<QByteArray>("clientId");

    QTest::newRow("short identifier") << QueryGuid.left(15) << 1 << ServentId;
    // The hit count has one byte in the reply, so 255 is the largest it can hold.
    QTest::newRow("256 hits") << QueryGuid << 256 << ServentId;
    QTest::newRow("no servent id") << QueryGuid << 1 << QByteArray();
}

void tst_QueryHitReply::invalidPartsGiveNothing()
{
    QFETCH(QByteArray, guid);
    QFETCH(int, numberOfHits);
    QFETCH(QByteArray, clientId);
    QueryHitIdentity me = identity();
    me.clientId = clientId;
    QVERIFY(!MakeQueryHitReply(guid, record20(1), numberOfHits, me));
}

void tst_QueryHitReply::payloadLimit_data()
{
    QTest::addColumn<qsizetype>("recordBytes");
    QTest::addColumn<bool>("built");

    // 43 bytes of every payload are not records.
    QTest::newRow("payload 67,075") << qsizetype(67032) << true;
    // The 43 other bytes are 11 + 16 + 16. 67,033 + 43 = 67,076 is one more than
    // cMSG::MaximumPayload, which the row above has to meet exactly.
    QTest::newRow("payload 67,076: a peer would close the connection") << qsizetype(67033) << false;
}

void tst_QueryHitReply::payloadLimit()
{
    QFETCH(qsizetype, recordBytes);
    QFETCH(bool, built);
    // One proper record and then filler, with the hit count left at 1: only the number of bytes
    // matters for the limit.
    const QByteArray hit = record20(1) + QByteArray(recordBytes - 20, 'x');
    const auto reply = MakeQueryHitReply(QueryGuid, hit, 1, identity());
    QCOMPARE(reply.has_value(), built);
    if (built) {
        cMSG message;
        message.setMessage(*reply);
        QCOMPARE(message.Data_Length(), cMSG::MaximumPayload);
    }
}

void tst_QueryHitReply::currentIdentity_data()
{
    QTest::addColumn<int>("transferring");
    QTest::addColumn<int>("completed");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("speed");

    QTest::newRow("idle, none completed: the set speed") << 0 << 0 << false << 128;
    // BestUploadSpeed is 300 in both rows, but it is used only once an upload has completed. Two
    // transfers reach MaximumTotalUploads, which makes the node busy.
    QTest::newRow("full, one completed: the best upload") << 2 << 1 << true << 300;
}

void tst_QueryHitReply::currentIdentity()
{
    QFETCH(int, transferring);
    QFETCH(int, completed);
    Globals &g = globals();
    g.MaximumTotalUploads = 2;
    g.ConnectionSpeed = 128;
    g.BestUploadSpeed = 300;
    g.StartTickCount = 0xFFFFFFF0u; // the tick count wraps during the run
    for (int i = 0; i < completed; ++i)
        cStat::instance().DidUpload();
    // Unsigned subtraction carries the difference over the wrap: 0x10 + 5,400,000 - 0xFFFFFFF0
    // gives 5,400,032 ms, which is 90 whole minutes.
    const QueryHitIdentity me = currentQueryHitIdentity(transferring, 0x10u + 90 * 60000u);
    QTEST(me.busy, "busy");
    QTEST(int(me.speed), "speed");
    QCOMPARE(me.hasUploaded, completed > 0);
    QCOMPARE(me.uptimeMinutes, 90);
}

// No application object is created, as nothing here needs an event loop. The moc include has to
// follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(tst_QueryHitReply)
#include "tst_queryhitreply.moc"
