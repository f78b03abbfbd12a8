/*
 * Pins down the exact results of the helper routines for display texts, byte packing, addresses,
 * host names, headers and links, mostly at the values where a rule changes. Nearly all tests are
 * pairs: a _data() method lists rows, and the method of the same name runs once for each. Some
 * routines read or write the shared globals, so these are reset before each row and a test sets
 * what it needs just before the call. The replaceable resolver and link handler are taken out
 * again afterwards.
 */
#include "globals.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "urlopener.h"

#include <QTest>

using namespace modGlobalThings;
using namespace modMain;

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetGlobals(); }
    void cleanup()
    {
        // Both hooks would otherwise stay for the next row. openUrl() depends on this: its handler
        // refers to a local list that is gone by then, and its first call expects no handler at
        // all.
        setHostResolver({});
        UrlOpener::setHandler({});
    }

    void displayTexts_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QString>("expected");
        // The limits belong to the smaller unit: 1000 is still KB, 60 still seconds, 3600 still
        // minutes, and one more moves on. KB values are divided by 1024 though the limits are
        // round thousands: 1000000 / 1024 = 976.6, shown as 977 MB, and 1000001 / 1048576 = 0.95
        // GB. The unit below the last one shown is dropped, not rounded: 7325 seconds are 2 h 2 m
        // 5 s and give "2 h 02 m".
        const QList<std::tuple<const char *, qint32, const char *>> rows = {
            {"FormatKB", 0, "- KB"},
            {"FormatKB", 1000, "1,000 KB"},
            {"FormatKB", 1001, "1 MB"},
            {"FormatKB", 1000000, "977 MB"},
            {"FormatKB", 1000001, "0.95 GB"},
            {"FormatKB", 5000000, "4.77 GB"},
            {"FormatSeconds", 0, "0 s"},
            {"FormatSeconds", 60, "60 s"},
            {"FormatSeconds", 61, "1 m 01 s"},
            {"FormatSeconds", 3600, "60 m 00 s"},
            {"FormatSeconds", 3601, "1 h 00 m"},
            {"FormatSeconds", 7325, "2 h 02 m"},
            {"FormatMinutes", 0, "Unknown"},
            {"FormatMinutes", 5, "5 m"},
            {"FormatMinutes", 60, "60 m"},
            {"FormatMinutes", 61, "1 h 01 m"},
            {"FormatMinutes", 125, "2 h 05 m"},
        };
        // The name is built from routine and value, for example "FormatKB(1000)". Qt Test stores a
        // streamed C string as a QString, which is why it fits the QString columns.
        for (const auto &[routine, value, expected] : rows)
            QTest::addRow("%s(%d)", routine, value) << routine << value << expected;
    }
    void displayTexts()
    {
        QFETCH(QString, routine);
        QFETCH(qint32, value);
        QFETCH(QString, expected);
        // FormatMinutes is the fallback, so a misspelt routine name in a row would run it without
        // a complaint.
        const QString text = routine == "FormatKB"        ? FormatKB(value)
                             : routine == "FormatSeconds" ? FormatSeconds(value)
                                                          : FormatMinutes(value);
        QCOMPARE(text, expected);
    }

    void formatSpeed_data()
    {
        QTest::addColumn<int>("speedFormat");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << 0.0f << "0.0 Bps";
        // Below 1 the rate is multiplied by 1000 and shown in the smaller unit: 0.5 gives 500.
        QTest::newRow("half") << 0 << 0.5f << "500 Bps";
        QTest::newRow("one") << 0 << 1.0f << "1.0 KBps";
        QTest::newRow("12.34") << 0 << 12.34f << "12 KBps";
        // 9.99 is below 10 and so gets one decimal, then rounds to "10.0". Choosing the pattern
        // after rounding would give "10", like the 12 in the row above.
        QTest::newRow("9.99 rounds up, pattern chosen first") << 0 << 9.99f << "10.0 KBps";
        QTest::newRow("1000 is not above 1000") << 0 << 1000.0f << "1000 KBps";
        // 1000.5 / 1000 = 1.0005, which one decimal shows as "1.0".
        QTest::newRow("1000.5") << 0 << 1000.5f << "1.0 MBps";
        QTest::newRow("1500") << 0 << 1500.0f << "1.5 MBps";
        QTest::newRow("bits 2") << 1 << 2.0f << "16 Kbps";
        // In bits the factor 8 comes before the choice of unit: 0.1 * 8 = 0.8, below 1, so 800
        // bps. In the next row 200 * 8 = 1600 passes 1000 and becomes 1.6 Mbps.
        QTest::newRow("bits 0.1") << 1 << 0.1f << "800 bps";
        QTest::newRow("bits 200") << 1 << 200.0f << "1.6 Mbps";
        QTest::newRow("infinite") << 0 << std::numeric_limits<float>::infinity() << "unknown";
    }
    void formatSpeed()
    {
        QFETCH(int, speedFormat);
        QFETCH(float, rate);
        QFETCH(QString, expected);
        globals().SpeedFormat = qint16(speedFormat);
        QCOMPARE(FormatSpeed(rate), expected);
    }

    void calcRate_data()
    {
        QTest::addColumn<double>("newBytes");
        QTest::addColumn<double>("oldBytes");
        QTest::addColumn<quint32>("newTick");
        QTest::addColumn<quint32>("oldTick");
        QTest::addColumn<float>("expected");
        // 4000 bytes in 2000 ticks make 2 bytes per tick.
        QTest::newRow("plain") << 5000.0 << 1000.0 << 3000u << 1000u << 2.0f;
        // No time has passed, so the rate is 0 instead of a division by zero.
        QTest::newRow("equal ticks") << 5000.0 << 1000.0 << 77u << 77u << 0.0f;
        // The tick counter is unsigned and 32 bits wide. From 4294966796 it takes 500 ticks to
        // reach 2^32 and 500 more to the new value, so 2000 bytes in 1000 ticks give 2. A signed
        // or wider subtraction would give a huge negative time.
        QTest::newRow("across the wrap") << 2000.0 << 0.0 << 500u << 4294966796u << 2.0f;
    }
    void calcRate()
    {
        QFETCH(double, newBytes);
        QFETCH(double, oldBytes);
        QFETCH(quint32, newTick);
        QFETCH(quint32, oldTick);
        QFETCH(float, expected);
        QCOMPARE(CalcRate(newBytes, oldBytes, newTick, oldTick), expected);
    }

    void packing_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QByteArray>("bytes");
        // 6346 is 0x18CA, stored with the low byte first.
        QTest::newRow("port 6346") << "Int" << 6346 << QByteArray("\xCA\x18", 2);
        QTest::newRow("65535") << "Int" << 65535 << QByteArray("\xFF\xFF", 2);
        // Negative values are packed by their low 16 bits, so -1 and 65535 give the same two
        // bytes.
        QTest::newRow("-1") << "Int" << -1 << QByteArray("\xFF\xFF", 2);
        QTest::newRow("-65536") << "Int" << -65536 << QByteArray(2, '\0');
        QTest::newRow("65536 is out of range") << "Int" << 65536 << QByteArray(2, '\0');
        // The low 16 bits of -65537 are all ones, so the zero bytes can only come from the range
        // check. For 65536 the low bits are zero anyway, and that row alone couldn't tell.
        QTest::newRow("-65537 is out of range") << "Int" << -65537 << QByteArray(2, '\0');
        // The length is given because the literal contains zero bytes, at which a QByteArray made
        // from a plain C string would end.
        QTest::newRow("long 1") << "Long" << 1 << QByteArray("\x01\0\0\0", 4);
        QTest::newRow("long -1") << "Long" << -1 << QByteArray("\xFF\xFF\xFF\xFF", 4);
        QTest::newRow("long 0x12345678") << "Long" << 0x12345678 << QByteArray("\x78\x56\x34\x12");
    }
    void packing()
    {
        QFETCH(QString, routine);
        QFETCH(qint32, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(routine == "Int" ? IntToString(value) : LongToString(value), bytes);
    }

    void stringToLong_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("expected");
        QTest::newRow("all ones") << QByteArray("\xFF\xFF\xFF\xFF", 4) << 4294967295.0;
        // The last byte is the highest: 0x80 there means 2^31. The result is a double and stays
        // positive, where a signed 32-bit number would turn negative.
        QTest::newRow("high bit") << QByteArray("\0\0\0\x80", 4) << 2147483648.0;
        QTest::newRow("extra bytes ignored") << QByteArray("\x01\0\0\0\x09", 5) << 1.0;
        // Fewer than four bytes give 0, with no attempt to use those that are there.
        QTest::newRow("too short") << QByteArray("\x01\x02\x03", 3) << 0.0;
    }
    void stringToLong()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, expected);
        QCOMPARE(StringToLong(bytes), expected);
    }

    void guids()
    {
        const QByteArray a = NewGuidString();
        const QByteArray b = NewGuidString();
        QCOMPARE(a.size(), 16);
        QVERIFY(a != b);
        // Packing to hex and back must return the same 16 bytes.
        QCOMPARE(HexGuidToString(GuidStringToHex(a)), a);

        // 16 counted bytes and four of "tail", which the conversion has to ignore. The length is
        // needed because the first byte is zero.
        const QByteArray counting("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\xAB\xCD\xEF\x7F\x80"
                                  "tail",
                                  20);
        QCOMPARE(GuidStringToHex(counting), "000102030405060708090AABCDEF7F80");
        // Input that is one byte short gives a fixed text. Nothing of the input is in it: 'x'
        // would show as 78.
        QCOMPARE(GuidStringToHex(QByteArray(15, 'x')), "000102030405060708090A0B0C0D0000");
        // Two digits even for small values, in upper case. Without the leading zero the pairs of a
        // longer text would shift.
        QCOMPARE(ByteToHex(10), "0A");
    }

    void hexGuidToString_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray ff(16, '\xFF');
        QTest::newRow("upper") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" << ff;
        QTest::newRow("lower") << "ffffffffffffffffffffffffffffffff" << ff;
        QTest::newRow("extra ignored") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFZZ" << ff;
        // With 31 digits the last pair has only one, and that "F" is read as 0x0F. This is the one
        // short form accepted; four digits give an empty result.
        QByteArray lastSingle(ff);
        lastSingle[15] = '\x0F';
        QTest::newRow("31 digits") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" << lastSingle;
        QTest::newRow("a G") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFGF" << QByteArray();
        QTest::newRow("short") << "FFFF" << QByteArray();
        // Ordinary number parsing takes a leading sign or white space, so "+F" would pass as 15.
        // This row and the ones after it require two real hex digits in the pair.
        QTest::newRow("signed pair") << "+FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" << QByteArray();
        QTest::newRow("blank in a pair") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF F" << QByteArray();
        QTest::newRow("tab in a pair") << "\tFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" << QByteArray();
        QTest::newRow("line break in a pair") << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
                                              << QByteArray();
    }
    void hexGuidToString()
    {
        QFETCH(QString, hex);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexGuidToString(hex), bytes);
    }

    void routable_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("routable");
        const QList<std::tuple<const char *, bool, bool>> rows = {
            {"11.0.0.1", false, true},         {"172.200.1.1", false, true},
            {"192.0.2.1", false, true},        {"223.255.255.255", false, true},
            {"0.1.2.3", false, false},         {"10.0.0.1", false, false},
            {"127.0.0.1", false, false},       {"169.254.3.4", false, false},
            {"169.253.3.4", false, true},      {"172.16.0.1", false, false},
            {"172.31.255.1", false, false},    {"172.32.0.1", false, true},
            {"192.168.1.1", false, false},     {"224.0.0.1", false, false},
            {"255.255.255.255", false, false}, {"300.1.1.1", false, false},
            {"1.2.3", false, false},           {"1.2.3.4.5", false, false},
            {"1.2..4", false, false},          {"1.2.3.-4", false, false},
            {"localhost", true, false},        {"10.0.0.1", true, true},
            {"127.0.0.2", true, true},         {"192.168.0.5", true, true},
            {"0.0.0.0", true, false},          {"224.0.0.1", true, false},
            {"001.002.003.004", false, true},
        };
        for (const auto &[ip, lan, routable] : rows)
            QTest::addRow("%s lan=%d", ip, lan) << ip << lan << routable;
    }
    void routable()
    {
        QFETCH(QString, ip);
        QFETCH(bool, lan);
        QFETCH(bool, routable);
        globals().LANEnvironment = lan;
        QCOMPARE(IsRoutableIP(ip), routable);
    }

    void validateForcedIP_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("public") << "11.2.3.4" << false << true << "11.2.3.4";
        // On failure "before" is expected again: a refused text must leave the stored address as
        // it was.
        QTest::newRow("private") << "10.0.0.1" << false << false << "before";
        QTest::newRow("private in a LAN") << "10.0.0.1" << true << true << "10.0.0.1";
        QTest::newRow("three parts") << "1.2.3" << false << false << "before";
        QTest::newRow("256") << "1.2.3.256" << false << false << "before";
        QTest::newRow("empty") << "" << false << false << "before";
        QTest::newRow("host name") << "me.example" << false << true << "12.0.0.9";
        QTest::newRow("unresolvable") << "nowhere.example" << true << false << "before";
    }
    void validateForcedIP()
    {
        QFETCH(QString, text);
        QFETCH(bool, lan);
        QFETCH(bool, valid);
        QFETCH(QString, resolved);
        // Stands in for real name lookup, so the result doesn't depend on a network. It knows one
        // name.
        setHostResolver([](const QString &name) {
            return name == "me.example" ? QStringLiteral("12.0.0.9")
                                        : QStringLiteral("255.255.255.255");
        });
        globals().LANEnvironment = lan;
        // A value that no row can produce by success, which makes an unwanted write visible.
        globals().ForcedIPResolved = "before";
        QCOMPARE(ValidateForcedIP(text), valid);
        QCOMPARE(globals().ForcedIPResolved, resolved);
    }

    void validHostOrIP_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("host") << "Host.Example" << true;
        QTest::newRow("address") << "10.0.0.1" << true;
        // The characters would be legal in a host name, but a text in the form of an address has
        // to be a valid one.
        QTest::newRow("256") << "10.0.0.256" << false;
        QTest::newRow("digits only") << "12345" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validHostOrIP()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidHostOrIP(text), valid);
    }

    // A host typed by hand: one rule for the connect box and the saved hosts.
    void validHostEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("address and port") << "1.2.3.4:6346" << true;
        QTest::newRow("address") << "1.2.3.4" << true;
        QTest::newRow("name") << "localhost" << true;
        // Upper case, a hyphen inside a label and the highest port, all in one accepted entry.
        QTest::newRow("name and port") << "Peer-1.Example.com:65535" << true;
        QTest::newRow("port 1") << "peer.example:1" << true;
        QTest::newRow("garbage") << "!!!garbage###" << false;
        // Both the address and the port are wrong here; the rows below test the two faults one at
        // a time.
        QTest::newRow("address out of range") << "999.999.1.1:99999" << false;
        QTest::newRow("address 256") << "1.2.3.256" << false;
        QTest::newRow("three numbers") << "1.2.3" << false;
        QTest::newRow("port not a number") << "localhost:abc" << false;
        QTest::newRow("port 0") << "localhost:0" << false;
        QTest::newRow("port 65536") << "localhost:65536" << false;
        QTest::newRow("empty port") << "localhost:" << false;
        // A number parser would take "+80" as 80, so the port has to be checked for digits alone.
        QTest::newRow("signed port") << "localhost:+80" << false;
        QTest::newRow("two ports") << "localhost:80:81" << false;
        QTest::newRow("port only") << ":6346" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank inside") << "peer example" << false;
        // The entry is judged as typed: blanks at the end aren't trimmed first.
        QTest::newRow("blank after") << "1.2.3.4 " << false;
        QTest::newRow("empty label") << "peer..example" << false;
        QTest::newRow("hyphen at a label's edge") << "-peer.example" << false;
        // DNS allows at most 63 characters in a label, so this is the shortest that is too long.
        QTest::newRow("label of 64") << QString(64, u'a') + ".example" << false;
        QTest::newRow("underscore") << "peer_1.example" << false;
        // Arabic-Indic digits three and four. Unicode counts them as digits, and QChar::isDigit()
        // would accept them; a port takes only 0 to 9.
        QTest::newRow("other digits") << QString::fromUtf8("peer:\u0663\u0664") << false;
    }
    void validHostEntry()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidHostEntry(text), valid);
    }

    void ownAddressAndPort()
    {
        QCOMPARE(globals().MyIPBytes, QByteArray(4, '\0'));
        SetMyIP("192.168.0.5");
        QCOMPARE(globals().MyIPBytes, QByteArray("\xC0\xA8\x00\x05", 4));
        // An invalid address is ignored, and the bytes set before stay in force.
        SetMyIP("1.2.3");
        QCOMPARE(globals().MyIPBytes, QByteArray("\xC0\xA8\x00\x05", 4));
        SetMyPort(6346);
        // The port has its low byte first, while the address above keeps the order in which it's
        // written.
        QCOMPARE(globals().MyPortBytes, QByteArray("\xCA\x18", 2));
        // Zero is stored like any other port and replaces the old bytes, unlike the invalid
        // address above.
        SetMyPort(0);
        QCOMPARE(globals().MyPortBytes, QByteArray(2, '\0'));

        // Entries match whatever their case: the name is added with capitals and looked up
        // without.
        globals().AlwaysAllowList.add("Friend.Example");
        QVERIFY(IsAlwaysAllowed("friend.example"));
        QVERIFY(!IsAlwaysAllowed("stranger.example"));
    }

    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("upper") << "Song.MP3"
                               << "mp3";
        QTest::newRow("last dot") << "a.tar.gz"
                                  << "gz";
        // A dot with nothing behind it gives an empty extension, while a name with no dot, in the
        // next row, gives the whole name in lower case.
        QTest::newRow("trailing dot") << "name."
                                      << "";
        QTest::newRow("no dot") << "README"
                                << "readme";
        // The folder has to be cut off before the dot is searched for, or the result would be
        // "d/readme".
        QTest::newRow("dot in a folder") << "music.d/README"
                                         << "readme";
        QTest::newRow("path") << "/home/u/x.v2/Track.Ogg"
                              << "ogg";
    }
    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(GetExtension(name), extension);
    }

    void headerValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        // Blanks between the colon and the value are dropped, but those before the line break
        // belong to the value.
        QTest::newRow("blanks before CR stay")
            << QByteArray("content-length:   1234  \r\n") << QByteArray("content-length:")
            << QByteArray("1234  ");
        QTest::newRow("any case") << QByteArray("GET / HTTP/1.0\r\nRange: bytes=100-\r\n\r\n")
                                  << QByteArray("range:") << QByteArray("bytes=100-");
        // "Content-Range:" contains "range:" when case is ignored, so a match counts only at the
        // start of a line.
        QTest::newRow("not inside another name")
            << QByteArray("HTTP/1.0 206\r\nContent-Range: bytes 1-2/3\r\n\r\n")
            << QByteArray("range:") << QByteArray();
        // A false match must not end the search: the real header comes one line later.
        QTest::newRow("later line")
            << QByteArray("HTTP/1.0 206\r\nContent-Range: bytes 1-2/3\r\nRange: x\r\n")
            << QByteArray("range:") << QByteArray("x");
        QTest::newRow("LF line ends") << QByteArray("a: 1\nserver: Corv 1\nb: 2\n")
                                      << QByteArray("server:") << QByteArray("Corv 1");
        // With no line break after it the value loses its blanks at the end, in contrast to the
        // first row.
        QTest::newRow("last line, no break") << QByteArray("x: 1\r\nuser-agent:  Tool  ")
                                             << QByteArray("user-agent:") << QByteArray("Tool");
        QTest::newRow("absent") << QByteArray("x: 1\r\n") << QByteArray("y:") << QByteArray();
    }
    void headerValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QCOMPARE(GetHeaderValue(text, name), value);
    }

    void firstLine()
    {
        // Neither the CR nor the LF is part of the line returned.
        QCOMPARE(GetFirstLine("GET / HTTP/1.0\r\nHost: x\r\n"), QByteArray("GET / HTTP/1.0"));
        QCOMPARE(GetFirstLine("no break"), QByteArray("no break"));
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QUrl>("url");
        // The blank in the address is percent-encoded, and the port is kept.
        QTest::newRow("web page") << "http://host.example:8080/a b"
                                  << QUrl("http://host.example:8080/a%20b");
        QTest::newRow("file") << "/tmp/x y.mp3" << QUrl::fromLocalFile("/tmp/x y.mp3");
        // A relative name stays relative: it's turned into a file URL without being joined to the
        // working folder.
        QTest::newRow("relative file") << "notes.txt" << QUrl::fromLocalFile("notes.txt");
    }
    void openUrl()
    {
        QFETCH(QString, target);
        QFETCH(QUrl, url);
        OpenURL(target); // nothing installed: nothing happens
        QList<QUrl> opened;
        // Records the URL instead of opening anything on the machine that runs the tests.
        UrlOpener::setHandler([&opened](const QUrl &u) {
            opened.append(u);
            return true;
        });
        OpenURL(target);
        // Exactly one entry: the call made before the handler was installed isn't kept and
        // delivered later.
        QCOMPARE(opened, QList<QUrl>{url});
    }

    void fileSizes_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bytes") << 0 << 1234567.0 << "1,234,567";
        QTest::newRow("bytes zero") << 0 << 0.0 << "-";
        // 1234567 / 1000 = 1234.567, rounded to two decimals. The divisor is 1000 here, while
        // FormatKB() above divides by 1024.
        QTest::newRow("KB") << 1 << 1234567.0 << "1,234.57 KB";
        // Two decimals are the most, not a fixed number: 1.5 isn't padded to 1.50.
        QTest::newRow("MB") << 2 << 1500000.0 << "1.5 MB";
        QTest::newRow("out of range takes bytes") << 7 << 10.0 << "10";
    }
    void fileSizes()
    {
        QFETCH(int, display);
        QFETCH(double, bytes);
        QFETCH(QString, expected);
        // formatSize() takes only the bytes; the unit comes from this global, so it has to be set
        // before the call.
        globals().FileSizeDisplay = display;
        QCOMPARE(formatSize(bytes), expected);
    }
};

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
