/*
 * Builds messages byte by byte and checks what cMSG reads back from them: header fields, the fixed
 * part of a query hit, the trailer behind its records, and the TTL and hops it rewrites for
 * routing. The builders nest: record and trailer make the middle of a hit, queryHit puts the fixed
 * part before it and the servent identifier behind it, and header goes in front with the length of
 * the result. Tests with a _data twin run once per row of that table. Each test makes its own
 * cMSG, so the order in which they run does not matter.
 */
#include "cmsg.h"

#include <QtEndian>
#include <QtTest>

namespace {

// Fixes the byte order whatever machine runs the test: 56 becomes 38 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Sixteen bytes without a zero among them. The malformed-record rows rely on that: a search for a
// record's missing NUL that runs on into the identifier must not find one there.
const QByteArray ServentID = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");

// Gives 23 bytes: identifier at 0, function at 16, TTL at 17, hops at 18, length at 19. The length
// is whatever the caller claims, so a test can make it disagree with the payload.
QByteArray header(quint8 function, quint8 ttl, quint8 hops, quint32 length)
{
    return QByteArray(16, 'G') + char(function) + char(ttl) + char(hops) + le32(length);
}

// Takes 8 bytes of index and size, the name, then two NULs, so a one-letter name makes 11 bytes.
// The size is a fixed 1234, as these tests do not look at it.
QByteArray record(quint32 index, const QByteArray &name)
{
    return le32(index) + le32(1234) + name + '\0' + '\0';
}

// A query hit from 10.1.2.3:6346 at speed 56, with the given records and trailer.
QByteArray queryHit(int count, const QByteArray &records, const QByteArray &trailer)
{
    // The port is little-endian (ca 18 is 0x18CA, 6346) while the address stands in reading order.
    // Count, port, address and speed take 1 + 2 + 4 + 4 = 11 bytes, so the records start at offset
    // 34 of the message.
    const QByteArray payload = char(count) + QByteArray::fromHex("ca18") +
                               QByteArray::fromHex("0a010203") + le32(56) + records + trailer +
                               ServentID;
    return header(0x81, 5, 2, quint32(payload.size())) + payload;
}

// Trailer with the given vendor, open data (in hex) and private data.
QByteArray trailer(const QByteArray &vendor, const char *openHex, const QByteArray &priv)
{
    const QByteArray open = QByteArray::fromHex(openHex);
    // The length byte counts decoded bytes, not hex digits: "1D1F" gives 2 and "00" gives 1. The
    // private data has no length of its own and runs up to the servent identifier.
    return vendor + char(open.size()) + open + priv;
}

// Private data as we write it: flags, revision, minor, major, 0, uptime.
QByteArray privateData(quint8 flags, quint8 major, quint8 minor, quint8 revision, quint32 uptime)
{
    // The empty array comes first so that + appends bytes; two chars alone would be added as
    // numbers. Version 1.0.5 is stored as 05 00 01, and the whole block is 9 bytes.
    return QByteArray() + char(flags) + char(revision) + char(minor) + char(major) + '\0' +
           le32(uptime);
}

} // namespace

class tst_Message : public QObject
{
    Q_OBJECT

private slots:
    void headerFields();
    void shortMessageFallbacks();
    void queryHitFixedPart();
    void trailerPosition_data();
    void trailerPosition();
    void answeringHost_data();
    void answeringHost();
    void cutShortVendorDataIsAbsent();
    void malformedRecordsReadNoFurther_data();
    void malformedRecordsReadNoFurther();
    void hitLongerThan32KiB();
    void routedTTLAndHops_data();
    void routedTTLAndHops();
};

void tst_Message::headerFields()
{
    cMSG msg;
    // The largest length must come back as 4294967295, not as -1, which is the value for a missing
    // field. It is a claim only: the message itself still measures 23 bytes.
    msg.setMessage(header(0x40, 7, 3, 0xFFFFFFFFu));
    QCOMPARE(msg.GUID(), QByteArray(16, 'G'));
    QCOMPARE(msg.Function_ID(), 0x40);
    QCOMPARE(msg.TTL(), 7);
    QCOMPARE(msg.Hops(), 3);
    QCOMPARE(msg.Data_Length(), Q_INT64_C(4294967295));
    QCOMPARE(msg.getMessageLength(), 23);
}

void tst_Message::shortMessageFallbacks()
{
    cMSG msg;
    // Seventeen bytes hold the identifier and the function but end right before the TTL, so each
    // later field must give its fallback. The servent identifier is the last 16 bytes of whatever
    // is there, which here overlaps the message identifier.
    msg.setMessage(QByteArray(17, '\x01'));
    QCOMPARE(msg.GUID(), QByteArray(16, '\x01'));
    QCOMPARE(msg.Function_ID(), 1);
    QCOMPARE(msg.TTL(), -1);
    QCOMPARE(msg.Hops(), -1);
    QCOMPARE(msg.Data_Length(), -1);
    QCOMPARE(msg.QueryHit_NumberOfFiles(), -1);
    QCOMPARE(msg.QueryHit_Port(), -1);
    QCOMPARE(msg.QueryHit_IP(), QStringLiteral("255.255.255.255"));
    QCOMPARE(msg.QueryHit_Speed(), -1);
    QCOMPARE(msg.QueryHit_Guts(), QByteArray("error"));
    QCOMPARE(msg.QueryHit_ClientID(), QByteArray(16, '\x01'));
    QVERIFY(!msg.QueryHit_TrailerFound());

    // Five bytes are too few even for an identifier. Routing must refuse such a message and leave
    // its bytes as they were.
    msg.setMessage("short");
    QCOMPARE(msg.GUID(), QByteArray("ERROR"));
    QCOMPARE(msg.Function_ID(), -1);
    QCOMPARE(msg.QueryHit_ClientID(), QByteArray("ERROR"));
    QVERIFY(!msg.CheckRoutedTTLAndHops());
    QVERIFY(!msg.AdjustRoutedTTLandHops());
    QCOMPARE(msg.getMessage(), QByteArray("short"));
}

void tst_Message::queryHitFixedPart()
{
    cMSG msg;
    const QByteArray records = record(1, "a.mp3") + record(2, "b.mp3");
    QByteArray bytes = queryHit(2, records, QByteArray());
    msg.setMessage(bytes);
    QCOMPARE(msg.QueryHit_NumberOfFiles(), 2);
    QCOMPARE(msg.QueryHit_Port(), 6346);
    QCOMPARE(msg.QueryHit_IP(), QStringLiteral("10.1.2.3"));
    QCOMPARE(msg.QueryHit_Speed(), 56);
    // The guts are all that follows the 11 fixed bytes, so they include the servent identifier at
    // the end.
    QCOMPARE(msg.QueryHit_Guts(), records + ServentID);
    QCOMPARE(msg.QueryHit_ClientID(), ServentID);

    // A speed with the top bit set reads as 0.
    bytes.replace(30, 4, le32(0x80000001u));
    msg.setMessage(bytes);
    QCOMPARE(msg.QueryHit_Speed(), 0);
}

void tst_Message::trailerPosition_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("vendor");

    QTest::newRow("no records: trailer right after the fixed part")
        << 0 << QByteArray() << QByteArray::fromHex("4C494D45020000") << true << QByteArray("LIME");
    // The names differ in length, so the trailer is found only by following each record to its
    // NULs, not by a fixed step.
    QTest::newRow("after two records")
        << 2 << (record(1, "x") + record(2, "yy")) << QByteArray::fromHex("474E554300") << true
        << QByteArray("GNUC");
    // A record ends at its second NUL, wherever that is. Were it taken to end right after the
    // first, the walk would go on inside the extra text and miss the vendor code.
    QTest::newRow("extra bytes between the NULs are skipped")
        << 1 << (le32(1) + le32(2) + "name" + '\0' + "urn:sha1" + '\0')
        << QByteArray::fromHex("4E41505300") << true << QByteArray("NAPS");
    // This row and the next mark the limit: between the records and the servent identifier at
    // least two bytes must remain for a trailer to count as found.
    QTest::newRow("one byte after the records: no trailer")
        << 1 << record(1, "x") << QByteArray("C") << false << QByteArray();
    // Its vendor code would run into the servent identifier: not read.
    QTest::newRow("two bytes after the records: a trailer")
        << 1 << record(1, "x") << QByteArray("CO") << true << QByteArray("ERROR");
}

void tst_Message::trailerPosition()
{
    QFETCH(int, count);
    QFETCH(QByteArray, records);
    QFETCH(QByteArray, tail);
    QFETCH(bool, found);
    QFETCH(QByteArray, vendor);

    cMSG msg;
    msg.setMessage(queryHit(count, records, tail));
    QCOMPARE(msg.QueryHit_TrailerFound(), found);
    if (found)
        QCOMPARE(msg.QueryHit_Client(), vendor);
}

// In the two open bytes of these rows, 0x01 of the first is push; in the second 0x04 is busy, 0x08
// uploaded and 0x10 measured. The expected status is 0 for a host that has uploaded or is
// measured, 1 when nothing is known and 2 when busy, with 3 added for push: 1D1F is busy and push,
// so 2 + 3 = 5.
void tst_Message::answeringHost_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("push");
    QTest::addColumn<bool>("measured");
    QTest::addColumn<bool>("web");
    QTest::addColumn<int>("uptime");

    const QByteArray plain = privateData(0, 0, 0, 0, 0);
    QTest::newRow("no trailer") << QByteArray() << QString() << 1 << 1 << false << false << false
                                << 0;
    QTest::newRow("L=1, no push") << trailer("GNUT", "00", {}) << QStringLiteral("Gnut") << 1 << 1
                                  << false << false << false << 0;
    // The vendor is unknown, so the version stays empty, yet the push bit still counts.
    QTest::newRow("L=1, push bit")
        << trailer("XXXX", "01", {}) << QStringLiteral("") << 1 << 4 << true << false << false << 0;
    QTest::newRow("QHD 1D/1F: push, busy, uploaded, measured")
        << trailer("LIME", "1D1F", {}) << QStringLiteral("Limewire") << 3 << 5 << true << true
        << false << 0;
    QTest::newRow("busy, not measured") << trailer("GNUC", "1C0C", {}) << QStringLiteral("Gnucleus")
                                        << 0 << 2 << false << false << false << 0;
    QTest::newRow("uploaded, measured") << trailer("FURI", "1C18", {}) << QStringLiteral("Furi")
                                        << 5 << 0 << false << true << false << 0;
    QTest::newRow("uploaded, not measured, push")
        << trailer("MACT", "1D08", {}) << QStringLiteral("Mactella") << 2 << 3 << true << false
        << false << 0;
    QTest::newRow("measured only") << trailer("CULT", "1C10", {}) << QStringLiteral("Cultivator")
                                   << 5 << 0 << false << true << false << 0;
    QTest::newRow("nothing set") << trailer("SNUT", "1C00", {}) << QStringLiteral("Swapnut") << 1
                                 << 1 << false << false << false << 0;
    QTest::newRow("own vendor in lower case")
        << trailer("corv", "1C0C", privateData(0x08, 1, 0, 5, 90))
        << QStringLiteral("Corvalen 1.0.5") << 0 << 2 << false << false << true << 90;
    // With one open byte the private data starts 4 + 1 + 1 = 6 bytes into the trailer, so its
    // place must follow from the length byte. Revision 255 also shows that the version bytes are
    // read as unsigned.
    QTest::newRow("own vendor, private data after L=1")
        << trailer("CORV", "00", privateData(0x00, 2, 10, 255, 7))
        << QStringLiteral("Corvalen 2.10.255") << 1 << 1 << false << false << false << 7;
    // Private data of another vendor counts from major 2 on. Here the web flag and the uptime of
    // 500 are ignored along with the version; the next row, with major 2, reads all three.
    QTest::newRow("other vendor with major 1: name only")
        << trailer("BEAR", "1C10", privateData(0x08, 1, 2, 3, 500)) << QStringLiteral("Bearshare")
        << 5 << 0 << false << true << false << 0;
    QTest::newRow("other vendor with major 2: read like ours")
        << trailer("bEaR", "1C10", privateData(0x08, 2, 5, 7, 500))
        << QStringLiteral("Bearshare 2.5.7") << 5 << 0 << false << true << true << 500;
    QTest::newRow("uptime at 2^31 reads as 0")
        << trailer("CORV", "1C00", privateData(0, 1, 0, 5, 0x80000000u))
        << QStringLiteral("Corvalen 1.0.5") << 1 << 1 << false << false << false << 0;
    QTest::newRow("uptime just below 2^31")
        << trailer("CORV", "1C00", privateData(0, 1, 0, 5, 0x7FFFFFFFu))
        << QStringLiteral("Corvalen 1.0.5") << 1 << 1 << false << false << false << 0x7FFFFFFF;
    QTest::newRow("unknown vendor") << trailer("ABCD", "1C00", plain) << QStringLiteral("") << 1
                                    << 1 << false << false << false << 0;
    QTest::newRow("toad") << trailer("TOAD", "1C00", plain) << QStringLiteral("Toadnode") << 1 << 1
                          << false << false << false << 0;
}

void tst_Message::answeringHost()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, version);
    QFETCH(int, rank);
    QFETCH(int, status);
    QFETCH(bool, push);
    QFETCH(bool, measured);
    QFETCH(bool, web);
    QFETCH(int, uptime);

    cMSG msg;
    msg.setMessage(queryHit(1, record(7, "song.mp3"), tail));
    // Speed, identifier and address are handed in, but the port is not: the 6346 expected in
    // shsIPPort has to come from the message itself.
    const auto host =
        msg.QueryHit_ServerStuff(msg.QueryHit_Speed(), msg.QueryHit_ClientID(), msg.QueryHit_IP());
    QVERIFY(host);
    QCOMPARE(host->shsIPPort, QStringLiteral("10.1.2.3:6346"));
    QCOMPARE(host->shsServerGUID(), ServentID);
    QCOMPARE(host->shsSpeed, 56);
    QCOMPARE(host->shsVersion, version);
    QCOMPARE(host->shsRank, rank);
    QCOMPARE(host->shsServerStatus, status);
    QCOMPARE(host->shsPushFlag, push);
    QCOMPARE(host->shsRealSpeed, measured);
    QCOMPARE(host->shsWebServer, web);
    QCOMPARE(host->shsUptime, uptime);
}

void tst_Message::cutShortVendorDataIsAbsent()
{
    // Open data claims 200 bytes, so the private data would start past the servent
    // identifier: the vendor is known, its version and uptime are not.
    cMSG msg;
    // The private data would start 4 + 1 + 200 = 205 bytes into the trailer, while only 23 bytes
    // remain from there to the end of the message.
    msg.setMessage(queryHit(0, {}, QByteArray("CORV") + char(200) + "\x01\x02"));
    QVERIFY(msg.QueryHit_TrailerFound());
    const auto host = msg.QueryHit_ServerStuff(1, ServentID, "10.1.2.3");
    QVERIFY(host);
    QCOMPARE(host->shsVersion, QStringLiteral("Corvalen"));
    QCOMPARE(host->shsUptime, 0);
    QCOMPARE(msg.QueryHit_Uptime(), 0);

    msg.setMessage(queryHit(0, {}, QByteArray("LIME") + char(200) + "\x01\x02"));
    QVERIFY(msg.QueryHit_ServerStuff(1, ServentID, "10.1.2.3"));
}

void tst_Message::malformedRecordsReadNoFurther_data()
{
    QTest::addColumn<QByteArray>("message");

    const QByteArray tail = trailer("CORV", "1D1F", privateData(0x08, 1, 0, 5, 9));
    // Each claims more records than it holds, or a record without its NULs, and ends in what
    // would read as a trailer if the walk went on from the wrong place.
    QTest::newRow("second record has no NUL")
        << queryHit(2, record(1, "a") + le32(2) + le32(3) + "no-nul-here",
                    QByteArray::fromHex("434F5256021D1F") + "flags-uptime");
    // The one NUL ends the name; neither the tail nor the servent identifier holds a second one to
    // close the record.
    QTest::newRow("second record has one NUL")
        << queryHit(2, record(1, "a") + le32(2) + le32(3) + "one" + '\0', QByteArray("CORVX"));
    // Read as a second record, the tail even fits: its first 8 bytes pass for index and size, and
    // zeros in the private data for the two NULs. The third record then finds no NUL, so the walk
    // must still fail.
    QTest::newRow("more records claimed than present") << queryHit(200, record(1, "a"), tail);
    // Put together by hand because queryHit would append the servent identifier. Three bytes stand
    // where a record needs eight for index and size.
    QTest::newRow("record header cut short")
        << (header(0x81, 5, 2, 15) + char(1) + QByteArray::fromHex("ca18") +
            QByteArray::fromHex("0a010203") + le32(56) + "\x01\x02\x03");
}

void tst_Message::malformedRecordsReadNoFurther()
{
    QFETCH(QByteArray, message);

    cMSG msg;
    msg.setMessage(message);
    QVERIFY(!msg.QueryHit_TrailerFound());
    // A host is still returned for a malformed hit, with the same rank and status of 1 as a hit
    // without a trailer.
    const auto host = msg.QueryHit_ServerStuff(3, ServentID, "10.1.2.3");
    QVERIFY(host);
    QCOMPARE(host->shsVersion, QString());
    QCOMPARE(host->shsRank, 1);
    QCOMPARE(host->shsServerStatus, 1);
    QCOMPARE(host->shsPushFlag, false);
}

void tst_Message::hitLongerThan32KiB()
{
    // Each record takes 8 + 15000 + 2 = 15010 bytes, so the trailer starts at 34 + 45030 = 45064,
    // beyond what a signed 16-bit offset can hold.
    QByteArray records;
    for (int i = 0; i < 3; ++i)
        records += record(quint32(i), QByteArray(15000, char('a' + i)));
    const QByteArray tail = trailer("CORV", "1D1F", privateData(0x08, 1, 0, 5, 60));
    cMSG msg;
    msg.setMessage(queryHit(3, records, tail));
    QVERIFY(msg.getMessageLength() > 45000);

    QVERIFY(msg.QueryHit_TrailerFound());
    QCOMPARE(msg.QueryHit_Client(), QByteArray("CORV"));
    QCOMPARE(msg.QueryHit_QHD1(), 0x1D);
    QCOMPARE(msg.QueryHit_QHD2(), 0x1F);
    QCOMPARE(msg.QueryHit_Uptime(), 60);

    const auto host = msg.QueryHit_ServerStuff(56, ServentID, "10.1.2.3");
    QVERIFY(host);
    QCOMPARE(host->shsVersion, QStringLiteral("Corvalen 1.0.5"));
    QCOMPARE(host->shsPushFlag, true);
    QCOMPARE(host->shsServerStatus, 5);
    QCOMPARE(host->shsWebServer, true);
}

// TTL and hops are each limited on their own: 2 and 15 pass although their sum is 17, while a 16
// in either fails. Adjusting does not look at these limits, so 2 and 16 still become 1 and 17. It
// refuses a TTL of 1 or 0, and hops of 255, which would wrap to 0 in their byte; both values then
// stay.
void tst_Message::routedTTLAndHops_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("withinLimits");
    QTest::addColumn<bool>("adjusted");
    QTest::addColumn<int>("newTTL");
    QTest::addColumn<int>("newHops");

    QTest::newRow("TTL 5, hops 3") << 5 << 3 << true << true << 4 << 4;
    QTest::newRow("TTL 1 stays") << 1 << 3 << true << false << 1 << 3;
    QTest::newRow("TTL 0 stays") << 0 << 0 << true << false << 0 << 0;
    QTest::newRow("hops 15, TTL 2") << 2 << 15 << true << true << 1 << 16;
    QTest::newRow("hops 16 expired") << 2 << 16 << false << true << 1 << 17;
    QTest::newRow("TTL 16 expired") << 16 << 0 << false << true << 15 << 1;
    QTest::newRow("hops 255 cannot grow") << 9 << 255 << false << false << 9 << 255;
}

void tst_Message::routedTTLAndHops()
{
    QFETCH(int, ttl);
    QFETCH(int, hops);
    QFETCH(bool, withinLimits);
    QFETCH(bool, adjusted);
    QFETCH(int, newTTL);
    QFETCH(int, newHops);

    cMSG msg;
    const QByteArray original =
        queryHit(0, {}, {}).replace(17, 2, QByteArray() + char(ttl) + char(hops));
    msg.setMessage(original);
    // The limits are checked before the adjustment because the expected result is for the bytes as
    // received: with TTL 2 and hops 15 the message passes, but afterwards its hops are 16.
    QCOMPARE(msg.CheckRoutedTTLAndHops(), withinLimits);
    QCOMPARE(msg.AdjustRoutedTTLandHops(), adjusted);
    QCOMPARE(msg.TTL(), newTTL);
    QCOMPARE(msg.Hops(), newHops);
    // Nothing but the two bytes changes.
    QCOMPARE(msg.getMessage().left(17), original.left(17));
    QCOMPARE(msg.getMessage().mid(19), original.mid(19));
}

QTEST_GUILESS_MAIN(tst_Message)
#include "tst_message.moc"
