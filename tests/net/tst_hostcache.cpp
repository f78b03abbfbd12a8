/*
 * Checks the host cache cHosts with QtTest: handing out keys, refusing repeats, trimming at the
 * cap, summing shared files and megabytes, answering with pongs, and saving to and loading from
 * hosts.txt. Before each test, init resets the shared globals() and points ProgramFolder at a
 * fresh temporary directory, so a test sets any different cap or LAN flag before it uses its
 * cache. Tests fill a cache oldest first and mostly read it back through drain, which empties it.
 * Wire stands in for the network by recording what the cache passes to its link callbacks.
 */
#include "chosts.h"
#include "globals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

const QByteArray PingId = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray OwnIP = QByteArray::fromHex("0a000005");

// A distinct routable key for each number.
QString routable(int i)
{
    return QStringLiteral("11.%1.%2.1:6346").arg(i / 256).arg(i % 256);
}

QStringList routableKeys(int from, int to)
{
    QStringList keys;
    for (int i = from; i <= to; ++i)
        keys.append(routable(i));
    return keys;
}

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// A failed QVERIFY returns from this helper only; the test is marked as failed, but the calling
// function still runs on.
void addAll(cHosts &hosts, const QStringList &keys)
{
    for (const QString &key : keys)
        QVERIFY(hosts.AddHostToCatcher(key, 0, 0));
}

// Everything getHost hands out until the cache is empty, newest first.
QStringList drain(cHosts &hosts)
{
    // The count is tested before each call because getHost on an empty cache falls back to the
    // bootstrap hosts and would never signal the end. The loop ends because getHost removes the
    // key it hands out.
    QStringList keys;
    while (hosts.getCount() > 0)
        keys.append(hosts.getHost());
    return keys;
}

// Every line ends in CR LF, the last one too, which is the exact form SaveHostsforNextSession is
// expected to write.
QByteArray linesOf(const QStringList &keys)
{
    QByteArray text;
    for (const QString &key : keys)
        text += key.toUtf8() + "\r\n";
    return text;
}

// What the cache sent and counted through its links.
struct Wire
{
    QList<QPair<int, QByteArray>> sent;
    QList<std::tuple<int, int, qint64>> counted;
    // When false, send reports failure and records nothing, as a closed socket would.
    bool socketOpen = true;

    // Both callbacks capture this Wire by pointer, so it must stay at the same place for as long
    // as the cache may call them. outgoingKeys is left unset.
    cHosts::Links links()
    {
        cHosts::Links links;
        links.send = [this](int socketIndex, const QByteArray &bytes) {
            if (!socketOpen)
                return false;
            sent.append({socketIndex, bytes});
            return true;
        };
        links.countOwnPongs = [this](int socketIndex, int messages, qint64 bytes) {
            counted.append({socketIndex, messages, bytes});
        };
        return links;
    }
};

} // namespace

// QtTest runs each private slot as a test, except init, which it calls before every test and every
// data row, and the slots ending in _data, which supply the rows for the test of the same name.
class TestHostCache : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bootstrapRotation();
    void noBootstrapHostGivesEmptyText();
    void getHostNewestFirst();
    void repeatedKeyRefused_data();
    void repeatedKeyRefused();
    void keysStoredUnexamined_data();
    void keysStoredUnexamined();
    void capTrimsHundredOldest_data();
    void capTrimsHundredOldest();
    void refreshListKeepsNewest_data();
    void refreshListKeepsNewest();
    void clearAll();
    void totals_data();
    void totals();

    void helperPongs_data();
    void helperPongs();
    void helperPongLayout();
    void helperPongsNotSent_data();
    void helperPongsNotSent();

    void saveFilter_data();
    void saveFilter();
    void saveReplacesOldFile();
    void load_data();
    void load();
    void loadMissingOrEmptyFile_data();
    void loadMissingOrEmptyFile();
    void loadHonoursCap();
    void restartHandsOutOutgoingFirst();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestHostCache::init()
{
    // The reset has to come first, or it would wipe the values set below. Assigning a new
    // directory to m_home deletes the one from the previous test, along with its hosts.txt.
    resetGlobals();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    globals().ProgramFolder = m_home->path();
    globals().HostCacheSize = 500;
    globals().LANEnvironment = false;
    globals().MyIPBytes = OwnIP;
}

void TestHostCache::bootstrapRotation()
{
    // The last two rows differ only in port and still count as separate hosts. Eight calls over
    // six rows wrap round to the first two, so the next bootstrap host due is rows[2].
    const QStringList rows = {"a.example.com:6346", "b.example.com:6346", "c.example.com:6346",
                              "d.example.com:6346", "e.example.com:6346", "e.example.com:6347"};
    cHosts hosts;
    hosts.setBootstrapHosts(rows);
    QStringList handedOut;
    for (int i = 0; i < 8; ++i)
        handedOut.append(hosts.getHost());
    QCOMPARE(handedOut, rows + rows.mid(0, 2));
    QCOMPARE(hosts.getCount(), 0);

    // A cached host comes first; the rotation then goes on where it stopped.
    QVERIFY(hosts.AddHostToCatcher(routable(1), 0, 0));
    QCOMPARE(hosts.getHost(), routable(1));
    QCOMPARE(hosts.getHost(), rows[2]);
    // Clearing the cache must not restart the rotation: rows[3] follows rows[2] as if nothing had
    // happened.
    hosts.ClearAll();
    QCOMPARE(hosts.getHost(), rows[3]);
}

void TestHostCache::noBootstrapHostGivesEmptyText()
{
    cHosts hosts;
    // Rows that are empty or only blanks count as no host at all, so getHost has nothing to fall
    // back on and returns an empty string instead of looping or failing.
    hosts.setBootstrapHosts({"", "  "});
    QCOMPARE(hosts.getHost(), QString());
    QCOMPARE(hosts.getHost(), QString());
    QCOMPARE(hosts.getCount(), 0);
}

void TestHostCache::getHostNewestFirst()
{
    cHosts hosts;
    hosts.setBootstrapHosts({"boot.example.com:6346"});
    // The sizes are given in KB, so these hosts add 1, 2 and 4 MB. Handing out the newest leaves 1
    // + 2 files and 1 + 2 MB.
    QVERIFY(hosts.AddHostToCatcher("11.0.0.1:6346", 1, 1024));
    QVERIFY(hosts.AddHostToCatcher("11.0.0.2:6346", 2, 2048));
    QVERIFY(hosts.AddHostToCatcher("11.0.0.3:6346", 4, 4096));

    QCOMPARE(hosts.getHost(), "11.0.0.3:6346");
    QCOMPARE(hosts.HostCacheCount(), 2);
    QCOMPARE(hosts.HostCacheFiles(), 3.0);
    QCOMPARE(hosts.HostCacheMB(), 3.0);
    QCOMPARE(hosts.getHost(), "11.0.0.2:6346");
    QCOMPARE(hosts.getHost(), "11.0.0.1:6346");
    QCOMPARE(hosts.HostCacheFiles(), 0.0);
    QCOMPARE(hosts.HostCacheMB(), 0.0);
    QCOMPARE(hosts.getHost(), "boot.example.com:6346");
    // A key handed out may come back as new.
    QVERIFY(hosts.AddHostToCatcher("11.0.0.3:6346", 0, 0));
}

void TestHostCache::repeatedKeyRefused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("again");
    QTest::newRow("same key") << "11.0.0.1:6346"
                              << "11.0.0.1:6346";
    QTest::newRow("other letter case") << "Peer.Example.com:6346"
                                       << "peer.example.COM:6346";
}

void TestHostCache::repeatedKeyRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, again);
    cHosts hosts;
    QVERIFY(hosts.AddHostToCatcher(first, 10, 2048));
    QVERIFY(hosts.AddHostToCatcher("11.0.0.9:6346", 1, 1024));

    // The refused offer carries different figures on purpose: the totals must stay at 10 + 1 files
    // and 2 + 1 MB, which shows that a repeat does not update the stored entry.
    QVERIFY(!hosts.AddHostToCatcher(again, 100, 10240));
    QCOMPARE(hosts.HostCacheCount(), 2);
    QCOMPARE(hosts.HostCacheFiles(), 11.0);
    QCOMPARE(hosts.HostCacheMB(), 3.0);
    // Not moved to the newest place, and kept as first offered.
    QCOMPARE(drain(hosts), QStringList({"11.0.0.9:6346", first}));
}

void TestHostCache::keysStoredUnexamined_data()
{
    // Adding checks only for repeats, not whether a key is usable. Address and port are judged
    // later, when pongs are built or the file is saved, so getHost can return any of these.
    QTest::addColumn<QString>("key");
    QTest::newRow("private address") << "10.0.0.1:6346";
    QTest::newRow("host name") << "peer.example.com:6346";
    QTest::newRow("no port") << "peer.example.com";
    QTest::newRow("port 0") << "11.0.0.1:0";
}

void TestHostCache::keysStoredUnexamined()
{
    QFETCH(QString, key);
    cHosts hosts;
    QVERIFY(hosts.AddHostToCatcher(key, 0, 0));
    QCOMPARE(hosts.getHost(), key);
}

void TestHostCache::capTrimsHundredOldest_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("oldestLeft"); // number of the oldest host kept
    // Going over the cap drops the 100 oldest at once, not just the one too many. With cap 500 the
    // 501st host leaves 401, numbers 101 to 501; 99 more fill it to 500 again, and the 601st trims
    // to 201 to 601. With cap 50 the 51st host triggers a trim of 100, which takes everything, so
    // oldestLeft is 52, one past the last host added.
    QTest::newRow("500 at the cap") << 500 << 500 << 1;
    QTest::newRow("501st trims to 401") << 500 << 501 << 101;
    QTest::newRow("refills to the cap") << 500 << 600 << 101;
    QTest::newRow("trims again") << 500 << 601 << 201;
    QTest::newRow("cap below 100 empties") << 50 << 51 << 52;
}

void TestHostCache::capTrimsHundredOldest()
{
    QFETCH(int, cap);
    QFETCH(int, added);
    QFETCH(int, oldestLeft);
    globals().HostCacheSize = cap;
    cHosts hosts;
    // Host i shares i files and i MB, so one sum checks both totals and reveals exactly which
    // hosts were trimmed. The add reports success even when the trim it sets off removes the new
    // host as well, as with cap 50.
    for (int i = 1; i <= added; ++i)
        QVERIFY(hosts.AddHostToCatcher(routable(i), i, i * 1024));

    const int kept = added - oldestLeft + 1;
    QCOMPARE(hosts.HostCacheCount(), kept);
    double sum = 0;
    for (int i = oldestLeft; i <= added; ++i)
        sum += i;
    QCOMPARE(hosts.HostCacheFiles(), sum);
    QCOMPARE(hosts.HostCacheMB(), sum);
    // The trimmed keys are gone, not only their entries.
    if (oldestLeft > 1)
        QVERIFY(hosts.AddHostToCatcher(routable(oldestLeft - 1), 0, 0));
    else
        QVERIFY(!hosts.AddHostToCatcher(routable(1), 0, 0));
}

void TestHostCache::refreshListKeepsNewest_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0;
    QTest::newRow("50") << 50;
    QTest::newRow("100") << 100;
    QTest::newRow("101") << 101;
    QTest::newRow("150") << 150;
}

void TestHostCache::refreshListKeepsNewest()
{
    QFETCH(int, count);
    cHosts hosts;
    for (int i = 1; i <= count; ++i)
        QVERIFY(hosts.AddHostToCatcher(routable(i), 1, 1024));
    // RefreshList cuts the cache to the 100 newest whatever the cap is: of 150 hosts, 51 to 150
    // stay. With 100 or fewer nothing changes.
    hosts.RefreshList();

    const int kept = std::min(count, 100);
    QCOMPARE(hosts.HostCacheCount(), kept);
    QCOMPARE(hosts.HostCacheFiles(), double(kept));
    QCOMPARE(hosts.HostCacheMB(), double(kept));
    QCOMPARE(drain(hosts), reversed(routableKeys(count - kept + 1, count)));
}

void TestHostCache::clearAll()
{
    cHosts hosts;
    hosts.setBootstrapHosts({"a.example.com:6346", "b.example.com:6346"});
    QCOMPARE(hosts.getHost(), "a.example.com:6346");
    addAll(hosts, routableKeys(1, 30));
    hosts.ClearAll();
    QCOMPARE(hosts.HostCacheCount(), 0);
    QCOMPARE(hosts.HostCacheFiles(), 0.0);
    QCOMPARE(hosts.HostCacheMB(), 0.0);
    // This key was in the cache before the clear, so accepting it shows that the record used to
    // refuse repeats was emptied too. The bootstrap rotation, however, carries on with its second
    // row.
    QVERIFY(hosts.AddHostToCatcher(routable(1), 0, 0));
    QCOMPARE(hosts.getHost(), routable(1));
    QCOMPARE(hosts.getHost(), "b.example.com:6346");
}

void TestHostCache::totals_data()
{
    QTest::addColumn<qint32>("files");
    QTest::addColumn<qint32>("kb");
    QTest::addColumn<double>("megabytes");
    // Each host's KB are divided by 1024 and rounded to whole megabytes, with exact halves going
    // to the even number: 1536 is 1.5 and gives 2, 2560 is 2.5 and also gives 2, 512 is 0.5 and
    // gives 0.
    QTest::newRow("1536 KB") << 3 << 1536 << 2.0;
    QTest::newRow("2560 KB, half to even") << 3 << 2560 << 2.0;
    QTest::newRow("511 KB") << 3 << 511 << 0.0;
    QTest::newRow("512 KB, half to even") << 3 << 512 << 0.0;
    QTest::newRow("1535 KB") << 3 << 1535 << 1.0;
    QTest::newRow("nothing shared") << 0 << 0 << 0.0;
    QTest::newRow("1 GB") << 70000 << 1048576 << 1024.0;
}

void TestHostCache::totals()
{
    QFETCH(qint32, files);
    QFETCH(qint32, kb);
    QFETCH(double, megabytes);
    cHosts hosts;
    // The first host adds exactly 1 MB, which shows that rounding is done per host and not on the
    // sum. With 2560 KB in the second, the result is 1 + 2 = 3, whereas rounding 3584 KB as a
    // whole would give 4.
    QVERIFY(hosts.AddHostToCatcher(routable(1), 7, 1024));
    QVERIFY(hosts.AddHostToCatcher(routable(2), files, kb));
    QCOMPARE(hosts.HostCacheCount(), 2);
    QCOMPARE(hosts.HostCacheFiles(), 7.0 + files);
    QCOMPARE(hosts.HostCacheMB(), 1.0 + megabytes);

    // Each removal takes off exactly the share its host added.
    QCOMPARE(hosts.getHost(), routable(2));
    QCOMPARE(hosts.HostCacheFiles(), 7.0);
    QCOMPARE(hosts.HostCacheMB(), 1.0);
}

void TestHostCache::helperPongs_data()
{
    QTest::addColumn<QStringList>("cached"); // oldest first
    QTest::addColumn<bool>("lan");
    QTest::addColumn<QStringList>("answered"); // newest first

    // Outside a LAN none of these may be passed on: private, loopback, 0.x and multicast
    // addresses, host names, malformed addresses, and ports that are too large, not numeric or
    // absent.
    const QStringList unusable = {"10.0.0.1:6346",         "127.0.0.1:6346", "172.16.0.1:6346",
                                  "192.168.1.1:6346",      "0.1.2.3:6346",   "224.0.0.1:6346",
                                  "peer.example.com:6346", "1.2.3:6346",     "300.1.1.1:6346",
                                  "11.0.0.1:70000",        "11.0.0.1:x6346", "11.0.0.1"};
    QTest::newRow("empty cache") << QStringList() << false << QStringList();
    QTest::newRow("nothing to hand on") << unusable << false << QStringList();
    QTest::newRow("three") << routableKeys(1, 3) << false << reversed(routableKeys(1, 3));
    QTest::newRow("25 give the 10 newest")
        << routableKeys(1, 25) << false << reversed(routableKeys(16, 25));
    // The 12 unusable keys lie between the usable ones, so the newest ten entries hold just two
    // good hosts. All four are still expected: skipped keys do not use up any of the ten places.
    QTest::newRow("unusable ones skipped") << routableKeys(1, 2) + unusable + routableKeys(3, 4)
                                           << false << reversed(routableKeys(1, 4));
    // The LAN flag lets private addresses through but not multicast.
    QTest::newRow("private ones in a LAN")
        << QStringList({"10.0.0.1:6346", "192.168.1.1:6346", "224.0.0.1:6346"}) << true
        << QStringList({"192.168.1.1:6346", "10.0.0.1:6346"});
}

void TestHostCache::helperPongs()
{
    QFETCH(QStringList, cached);
    QFETCH(bool, lan);
    QFETCH(QStringList, answered);
    globals().LANEnvironment = lan;
    cHosts hosts;
    Wire wire;
    hosts.setLinks(wire.links());
    addAll(hosts, cached);

    hosts.Send10GoodPongs(7, PingId);

    // All pongs travel in a single write and are counted in a single call.
    QCOMPARE(wire.sent.size(), 1);
    QCOMPARE(wire.sent[0].first, 7);
    const QByteArray answer = wire.sent[0].second;
    // One more than the hosts answered, for the null pong that is sent even from an empty cache.
    // Each message takes 37 bytes, a 23-byte header and a 14-byte body, so three hosts give 4 * 37
    // = 148 bytes.
    const int messages = int(answered.size()) + 1;
    QCOMPARE(answer.size(), messages * 37);
    QCOMPARE(wire.counted, (QList<std::tuple<int, int, qint64>>{{7, messages, answer.size()}}));

    // The null pong first: our address, port 0, TTL 1.
    QCOMPARE(answer.left(16), PingId);
    // Offsets within a message: identifier at 0, type, TTL and hops at 16, body length at 19, port
    // at 23, address at 25.
    QCOMPARE(answer.mid(16, 3), QByteArray::fromHex("010100"));
    QCOMPARE(answer.mid(23, 2), QByteArray(2, '\0'));
    QCOMPARE(answer.mid(25, 4), OwnIP);
    for (int i = 0; i < answered.size(); ++i) {
        // The null pong fills the first 37 bytes, so host i starts at (i + 1) * 37.
        const QByteArray pong = answer.mid((i + 1) * 37, 37);
        const QStringList parts = answered[i].split(u':');
        const quint16 port = parts[1].toUShort();
        QCOMPARE(pong.left(23), PingId + QByteArray::fromHex("0101000e000000"));
        // The port goes out low byte first, while the address octets below keep their written
        // order.
        QCOMPARE(pong.mid(23, 2), QByteArray().append(char(port & 0xff)).append(char(port >> 8)));
        QByteArray address;
        for (const QString &octet : parts[0].split(u'.'))
            address.append(char(octet.toUInt()));
        QCOMPARE(pong.mid(25, 4), address);
    }
    // Answering takes nothing out of the cache.
    QCOMPARE(hosts.getCount(), qint32(cached.size()));
}

void TestHostCache::helperPongLayout()
{
    cHosts hosts;
    Wire wire;
    hosts.setLinks(wire.links());
    QVERIFY(hosts.AddHostToCatcher("11.22.33.44:6346", 5, 1536));
    hosts.Send10GoodPongs(3, PingId);
    QCOMPARE(wire.sent.size(), 1);
    QCOMPARE(wire.sent[0].second.mid(37), PingId + QByteArray::fromHex("0101000e000000"
                                                                       "ca18"
                                                                       "0b16212c"
                                                                       "05000000"
                                                                       "00060000"));
}

void TestHostCache::helperPongsNotSent_data()
{
    QTest::addColumn<bool>("socketOpen");
    QTest::addColumn<QByteArray>("pingId");
    QTest::newRow("socket closed") << false << PingId;
    // The header needs a 16-byte identifier; with 15 bytes every later field would shift by one,
    // so nothing may be sent.
    QTest::newRow("identifier too short") << true << PingId.left(15);
}

void TestHostCache::helperPongsNotSent()
{
    QFETCH(bool, socketOpen);
    QFETCH(QByteArray, pingId);
    cHosts hosts;
    Wire wire;
    wire.socketOpen = socketOpen;
    hosts.setLinks(wire.links());
    addAll(hosts, routableKeys(1, 3));
    hosts.Send10GoodPongs(2, pingId);
    QVERIFY(wire.sent.isEmpty());
    // Pongs are counted only after send has succeeded, so a closed socket leaves the statistics
    // untouched.
    QVERIFY(wire.counted.isEmpty());

    // Without links nothing is sent and nothing breaks.
    cHosts unlinked;
    addAll(unlinked, routableKeys(1, 3));
    unlinked.Send10GoodPongs(2, PingId);
    QCOMPARE(unlinked.getCount(), 3);
}

void TestHostCache::saveFilter_data()
{
    QTest::addColumn<QStringList>("cached"); // oldest first
    QTest::addColumn<QStringList>("outgoing");
    QTest::addColumn<bool>("lan");
    QTest::addColumn<QStringList>("lines");

    const QStringList privateOnes = {"10.1.1.1:6346", "127.0.0.1:6346", "172.16.0.1:6346",
                                     "192.168.1.1:6346"};
    // Refused even when the LAN flag is set, unlike the private addresses above.
    const QStringList neverSaved = {"0.1.2.3:6346", "224.0.0.1:6346", "255.1.1.1:6346",
                                    "1.2.3:6346",   "11.1.1.1:70000", "peer.example.com:6346",
                                    "11.1.1.1"};
    QTest::newRow("empty") << QStringList() << QStringList() << false << QStringList();
    QTest::newRow("unroutable skipped")
        << QStringList({"11.1.1.1:6346"}) + privateOnes + neverSaved +
               QStringList({"12.1.1.1:6347"})
        << QStringList() << false << QStringList({"12.1.1.1:6347", "11.1.1.1:6346"});
    QTest::newRow("private ones in a LAN")
        << privateOnes + neverSaved << QStringList() << true << reversed(privateOnes);
    QTest::newRow("100 newest") << routableKeys(1, 150) << QStringList() << false
                                << reversed(routableKeys(51, 150));
    // The seven unusable keys are the newest, yet 100 good ones are still written, numbers 2 to
    // 101: the limit applies after filtering.
    QTest::newRow("unusable ones do not count")
        << routableKeys(1, 101) + neverSaved << QStringList() << false
        << reversed(routableKeys(2, 101));
    // Live outgoing connections are written as they are, after the cached keys, so the host name
    // and the private address here pass although the filter would drop them from the cache.
    const QStringList outgoing = {"11.0.0.1:6346", "peer.example.com:6346", "10.0.0.5:6346"};
    QTest::newRow("live outgoing follow untested")
        << routableKeys(1, 2) << outgoing << false << reversed(routableKeys(1, 2)) + outgoing;
    QTest::newRow("only live outgoing") << QStringList() << outgoing << false << outgoing;
    // A live key that is also cached keeps its place among the cached lines, and a key listed
    // twice as outgoing appears once.
    QTest::newRow("a live one cached too is written once")
        << QStringList({"11.0.0.1:6346", "11.0.0.2:6346"})
        << QStringList({"11.0.0.2:6346", "12.0.0.1:6346", "12.0.0.1:6346"}) << false
        << QStringList({"11.0.0.2:6346", "11.0.0.1:6346", "12.0.0.1:6346"});
    // Of two spellings that differ only in letter case, the first one is written.
    QTest::newRow("names compared without letter case")
        << QStringList({"11.0.0.1:6346"})
        << QStringList({"Peer.example.com:6346", "peer.EXAMPLE.com:6346"}) << false
        << QStringList({"11.0.0.1:6346", "Peer.example.com:6346"});
}

void TestHostCache::saveFilter()
{
    QFETCH(QStringList, cached);
    QFETCH(QStringList, outgoing);
    QFETCH(bool, lan);
    QFETCH(QStringList, lines);
    globals().LANEnvironment = lan;
    // Well above the largest row, so that trimming cannot affect what is saved.
    globals().HostCacheSize = 5000;
    cHosts hosts;
    cHosts::Links links;
    links.outgoingKeys = [outgoing] { return outgoing; };
    hosts.setLinks(links);
    addAll(hosts, cached);

    hosts.SaveHostsforNextSession();

    QFile file(m_home->filePath("hosts.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), linesOf(lines));
    // Saving reads the cache without removing anything from it.
    QCOMPARE(hosts.getCount(), qint32(cached.size()));
}

void TestHostCache::saveReplacesOldFile()
{
    QFile old(m_home->filePath("hosts.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is much longer than the new one, so any part of it not cut off would show up
    // after the single expected line.
    old.write(linesOf(routableKeys(1, 300)));
    old.close();

    cHosts hosts;
    QVERIFY(hosts.AddHostToCatcher("12.0.0.1:6346", 0, 0));
    hosts.SaveHostsforNextSession();

    QFile file(m_home->filePath("hosts.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("12.0.0.1:6346\r\n"));
}

void TestHostCache::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("handedOut");

    // Lines are added from top to bottom, which makes the last line the newest host and the first
    // to be handed out.
    const QStringList keys = {"11.0.0.1:6346", "peer.example.com:6346", "11.0.0.3:6347"};
    QTest::newRow("CR LF lines") << linesOf(keys) << reversed(keys);
    QTest::newRow("LF lines, no end") << QByteArray("11.0.0.1:6346\n11.0.0.2:6346")
                                      << QStringList({"11.0.0.2:6346", "11.0.0.1:6346"});
    QTest::newRow("blank lines and blanks around")
        << QByteArray("\r\n  11.0.0.1:6346 \r\n\r\n\t11.0.0.2:6346\r\n\r\n")
        << QStringList({"11.0.0.2:6346", "11.0.0.1:6346"});
    QTest::newRow("repeated line refused")
        << linesOf({"11.0.0.1:6346", "11.0.0.2:6346", "11.0.0.1:6346"})
        << QStringList({"11.0.0.2:6346", "11.0.0.1:6346"});
    // The port is parsed and written back as a number, so "00" is stored as "0".
    QTest::newRow("port 0 kept for the flood to refuse")
        << linesOf({"11.0.0.1:6346", "11.0.0.2:00"})
        << QStringList({"11.0.0.2:0", "11.0.0.1:6346"});
    // Octets are rewritten without leading zeros and not taken as octal, where 024 would mean 20.
    // This happens before the check for repeats, so the second line equals the first and is
    // refused, leaving two keys of three.
    QTest::newRow("leading zeros read as decimal")
        << linesOf({"127.000.003.024:6346", "127.0.3.24:6346", "127.000.003.040:16340"})
        << QStringList({"127.0.3.40:16340", "127.0.3.24:6346"});
    QTest::newRow("ports read as decimal")
        << linesOf({"11.0.0.4:06346", "11.0.0.4:6346", "127.0.3.44:016346"})
        << QStringList({"127.0.3.44:16346", "11.0.0.4:6346"});
    // The byte f6 on its own is not valid UTF-8, so the text is read as Latin-1, where it is the
    // letter ö.
    QTest::newRow("not UTF-8 read as Latin-1")
        << QByteArray("h\xf6st.example.com:6346\r\n")
        << QStringList({QString::fromUtf8("h\u00f6st.example.com:6346")});
}

void TestHostCache::load()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, handedOut);
    QFile file(m_home->filePath("hosts.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    cHosts hosts;
    hosts.LoadHostsFromLastSession();
    // The file holds keys only, so loaded hosts count as sharing nothing until they are offered
    // with figures some other way.
    QCOMPARE(hosts.HostCacheFiles(), 0.0);
    QCOMPARE(hosts.HostCacheMB(), 0.0);
    QCOMPARE(drain(hosts), handedOut);
}

void TestHostCache::loadMissingOrEmptyFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestHostCache::loadMissingOrEmptyFile()
{
    QFETCH(bool, exists);
    if (exists) {
        // Opening for writing creates the file with no content, and leaving this block closes it
        // before the cache reads it.
        QFile file(m_home->filePath("hosts.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    cHosts hosts;
    hosts.LoadHostsFromLastSession();
    QCOMPARE(hosts.getCount(), 0);
}

void TestHostCache::loadHonoursCap()
{
    QFile file(m_home->filePath("hosts.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line more than the cap set in init. The last line sets off the usual trim of 100,
    // leaving 401 hosts with number 501 as the newest.
    file.write(linesOf(routableKeys(1, 501)));
    file.close();

    cHosts hosts;
    hosts.LoadHostsFromLastSession();
    QCOMPARE(hosts.getCount(), 401);
    QCOMPARE(hosts.getHost(), routable(501));
}

void TestHostCache::restartHandsOutOutgoingFirst()
{
    const QStringList outgoing = {"12.0.0.1:6346", "12.0.0.2:6346"};
    {
        cHosts hosts;
        cHosts::Links links;
        links.outgoingKeys = [outgoing] { return outgoing; };
        hosts.setLinks(links);
        addAll(hosts, routableKeys(1, 120));
        hosts.SaveHostsforNextSession();
    }
    cHosts hosts;
    hosts.LoadHostsFromLastSession();
    // The last outgoing connection first, then the saved hundred from the oldest to the newest.
    QCOMPARE(drain(hosts), reversed(outgoing) + routableKeys(21, 120));
}

// Runs the tests with a core application only, so no display is needed. The moc include has to
// follow the class definition, because the class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestHostCache)
#include "tst_hostcache.moc"
