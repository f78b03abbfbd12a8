/*
 * Exercises the routing tables of cMessages, which remember the socket a ping, query or push
 * identifier came from, and the filters of cSpamTester for searches, addresses and servent
 * identifiers. Rules shared by the three tables are written once against the Table adapter and run
 * for each table by name. Both classes are singletons and the ban lists live in the globals, so
 * init() clears all of them before each case.
 */
#include "cmessages.h"
#include "cspamtester.h"
#include "globals.h"

#include <QtTest>

#include <functional>

namespace {

QByteArray guid(int n)
{
    // Pads on the left to the 16 bytes of an identifier: 12 becomes fourteen 'g' and then "12".
    // Different numbers give different identifiers.
    return QByteArray::number(n).rightJustified(16, 'g');
}

// The three tables share their rules; each case runs against one of them.
struct Table
{
    // True if the identifier was new and has been stored, false if it was already known.
    std::function<bool(const QByteArray &, int)> add;
    // The socket stored for the identifier, or -1 if there is none.
    std::function<int(const QByteArray &)> route;
    std::function<const RouteTable &()> table;
};

// The lambdas keep the cMessages instance of this moment, so each test builds its Table after
// init() has called release(). A name other than "ping" or "query" gives the push table.
Table table(const QString &name)
{
    cMessages &m = cMessages::instance();
    if (name == QLatin1String("ping"))
        return {[&m](const QByteArray &id, int s) { return m.AddPing(id, s) == 1; },
                [&m](const QByteArray &id) { return m.PingExist(id); },
                [&m]() -> const RouteTable & { return m.pingRoutes(); }};
    if (name == QLatin1String("query"))
        return {[&m](const QByteArray &id, int s) { return m.AddQuery(id, s); },
                [&m](const QByteArray &id) { return m.SearchExist(id); },
                [&m]() -> const RouteTable & { return m.queryRoutes(); }};
    return {[&m](const QByteArray &id, int s) {
                // The outcome of AddHit() is not used, so whether the identifier is new has to be
                // looked up before the call; afterwards it would be known in either case. AddHit()
                // also takes its arguments in the reverse order.
                const bool known = m.PushExist(id) != RouteTable::NoRoute;
                m.AddHit(s, id);
                return !known;
            },
            [&m](const QByteArray &id) { return m.PushExist(id); },
            [&m]() -> const RouteTable & { return m.pushRoutes(); }};
}

} // namespace

class tst_Routing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void capDropsOldestFirst_data();
    void capDropsOldestFirst();
    void knownIdentifierInFullTableStillEvicts_data();
    void knownIdentifierInFullTableStillEvicts();
    void firstRouteStays_data();
    void firstRouteStays();
    void ownMessages();
    void purgeOneSocket();
    void releaseStartsEmpty();
    void spam_data();
    void spam();
    void banKeys_data();
    void banKeys();
    void blackListedTakesBareAddress();
    void wormServentID();
};

// Runs before each data row too. Without it, the counts of entries and of blocked searches would
// carry over from the row before.
void tst_Routing::init()
{
    cMessages::release();
    cSpamTester::reset();
    resetGlobals();
}

void tst_Routing::capDropsOldestFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ping") << QStringLiteral("ping");
    QTest::newRow("query") << QStringLiteral("query");
    QTest::newRow("push") << QStringLiteral("push");
}

void tst_Routing::capDropsOldestFirst()
{
    QFETCH(QString, name);
    const Table t = table(name);
    for (int i = 0; i < 1002; ++i)
        QVERIFY(t.add(guid(i), i % 7));
    // The table holds 1001 entries, so the 1002nd add pushes out exactly one, guid(0).
    QCOMPARE(t.table().count(), 1001);
    QCOMPARE(t.route(guid(0)), -1);
    QCOMPARE(t.route(guid(1)), 1);
    // 1001 % 7 is 0, which also shows that socket 0 is a real route and not taken for a missing
    // one.
    QCOMPARE(t.route(guid(1001)), 1001 % 7);
    QCOMPARE(t.table().keys().first(), guid(1));
}

void tst_Routing::knownIdentifierInFullTableStillEvicts_data()
{
    capDropsOldestFirst_data();
}

// Room is made before the identifier is looked up: adding a known one to a full table drops the
// oldest entry and stores nothing, so 1001 entries become 1000. The known entry keeps its first
// socket, 1 and not 2.
void tst_Routing::knownIdentifierInFullTableStillEvicts()
{
    QFETCH(QString, name);
    const Table t = table(name);
    for (int i = 0; i < 1001; ++i)
        t.add(guid(i), 1);
    QVERIFY(!t.add(guid(500), 2));
    QCOMPARE(t.table().count(), 1000);
    QCOMPARE(t.route(guid(0)), -1);
    QCOMPARE(t.route(guid(500)), 1);
}

void tst_Routing::firstRouteStays_data()
{
    capDropsOldestFirst_data();
}

// A repeated identifier neither replaces the route nor adds an entry, so answers keep going to the
// socket that delivered it first.
void tst_Routing::firstRouteStays()
{
    QFETCH(QString, name);
    const Table t = table(name);
    QVERIFY(t.add(guid(1), 3));
    QVERIFY(!t.add(guid(1), 7));
    QCOMPARE(t.route(guid(1)), 3);
    QCOMPARE(t.table().count(), 1);
}

void tst_Routing::ownMessages()
{
    cMessages &m = cMessages::instance();
    QCOMPARE(m.AddPing(guid(1), cMessages::OwnPing), 1);
    // Own pings have a value of their own, apart from the -1 of an unknown identifier.
    QCOMPARE(m.PingExist(guid(1)), -5);
    QVERIFY(m.AddQuery(guid(2), cMessages::OwnQuery));
    // An own query answers like an unknown one; only AddQuery tells them apart.
    QCOMPARE(m.SearchExist(guid(2)), -1);
    QCOMPARE(m.SearchExist(guid(3)), -1);
    QVERIFY(!m.AddQuery(guid(2), 4));
}

void tst_Routing::purgeOneSocket()
{
    cMessages &m = cMessages::instance();
    // Socket 4 owns entries 0, 2 and 4, mixed with the others, so the purge has to remove from the
    // start and the middle without disturbing the order of the rest.
    const int sockets[] = {4, 1, 4, 2, 4, 3};
    for (int i = 0; i < 6; ++i) {
        m.AddPing(guid(i), sockets[i]);
        m.AddQuery(guid(i), sockets[i]);
        m.AddHit(sockets[i], guid(i));
    }
    m.RemoveDeadSocketsMessages(4);

    const QList<QByteArray> rest{guid(1), guid(3), guid(5)};
    for (const RouteTable *t : {&m.pingRoutes(), &m.queryRoutes(), &m.pushRoutes()})
        QCOMPARE(t->keys(), rest);
    QCOMPARE(m.PingExist(guid(0)), -1);
    QCOMPARE(m.SearchExist(guid(3)), 2);
    QCOMPARE(m.PushExist(guid(5)), 3);

    // The survivors keep their age: the oldest of them goes first when the table is full.
    for (int i = 100; i < 1098; ++i)
        m.AddPing(guid(i), 9);
    QCOMPARE(m.pingRoutes().count(), 1001);
    m.AddPing(guid(2000), 9);
    QCOMPARE(m.PingExist(guid(1)), -1);
    QCOMPARE(m.PingExist(guid(3)), 2);
}

void tst_Routing::releaseStartsEmpty()
{
    // Only the ping table is checked after the release.
    cMessages::instance().AddPing(guid(1), 1);
    cMessages::release();
    QCOMPARE(cMessages::instance().pingRoutes().count(), 0);
    QCOMPARE(cMessages::instance().PingExist(guid(1)), -1);
}

void tst_Routing::spam_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("spam");

    QTest::newRow("mp3 mp3: nothing left") << QByteArray("mp3 mp3") << true;
    QTest::newRow("upper-case MP3 stays") << QByteArray("MP3 MP3 rock") << false;
    QTest::newRow("mp3 inside words") << QByteArray("amp3b mp3c") << false;
    // Three characters are too few and four are enough. Blanks around the text do not count, as
    // the padded row shows.
    QTest::newRow("three letters") << QByteArray("abc") << true;
    QTest::newRow("three letters padded") << QByteArray("  abc  ") << true;
    QTest::newRow("four letters") << QByteArray("abcd") << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("starts with a control character") << QByteArray("\x1F"
                                                                   "hello")
                                                     << true;
    QTest::newRow("starts with code 127") << QByteArray("\x7F"
                                                        "hello")
                                          << true;
    QTest::newRow("starts with code 233") << QByteArray("\xE9t\xE9 song") << true;
    QTest::newRow("starts with a blank") << QByteArray(" hello world") << false;
    // The tilde is code 126, the last one accepted at the start before the refused 127.
    QTest::newRow("starts with a tilde") << QByteArray("~hello") << false;
    QTest::newRow("ordinary") << QByteArray("hello world") << false;
    QTest::newRow("banned, other case") << QByteArray("FREE MOVIES tonight") << true;
}

void tst_Routing::spam()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, spam);

    // Only the first ten characters of a ban make its key, here "free movie", so the XYZ does not
    // stop "FREE MOVIES tonight" from matching. The ban is in place for every row.
    globals().PermBanList.add(QStringLiteral("free moviesXYZ"),
                              permBanKey(QStringLiteral("free moviesXYZ")));
    cSpamTester &tester = cSpamTester::instance();
    QCOMPARE(tester.TestSearchForSpamness(query), spam);
    // The counter starts from 0 because init() resets the tester, so it shows that one refused
    // search is counted once.
    QCOMPARE(tester.SearchesBlocked(), spam ? 1 : 0);
}

void tst_Routing::banKeys_data()
{
    QTest::addColumn<QString>("ban");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("banned");

    QTest::newRow("ten letters, any case, anything after") << "beatlesabc"
                                                           << "BeAtLeSaBc live 1969" << true;
    QTest::newRow("only nine of the ten") << "beatlesabc"
                                          << "BEATLESAB" << false;
    QTest::newRow("short ban, whole text in other case") << "abcde"
                                                         << "ABCDE" << true;
    // A ban shorter than ten characters has to equal the whole query, while one of ten or more
    // matches on the start of it.
    QTest::newRow("short ban, longer query") << "abcde"
                                             << "abcdef" << false;
    QTest::newRow("long ban keyed by its first ten") << "0123456789 and more"
                                                     << "0123456789 other" << true;
}

void tst_Routing::banKeys()
{
    QFETCH(QString, ban);
    QFETCH(QString, query);
    QFETCH(bool, banned);

    globals().PermBanList.add(ban, permBanKey(ban));
    QCOMPARE(cSpamTester::IsItBanned(query), banned);
    // No query in these rows is short or begins with a refused character, so the ban alone decides
    // and both functions must give the same answer.
    QCOMPARE(cSpamTester::instance().TestSearchForSpamness(query.toLatin1()), banned);
}

void tst_Routing::blackListedTakesBareAddress()
{
    globals().BlockedIPList.add(QStringLiteral("10.0.0.1"));
    globals().BlockedIPList.add(QStringLiteral("10.0.0.2:6346"));
    QVERIFY(cSpamTester::BlackListed(QStringLiteral("10.0.0.1")));
    // An entry that includes a port does not match the address alone.
    QVERIFY(!cSpamTester::BlackListed(QStringLiteral("10.0.0.2")));
    // The comparison is of whole addresses: an entry that is merely the beginning of another
    // address does not block it.
    QVERIFY(!cSpamTester::BlackListed(QStringLiteral("10.0.0.10")));
}

void tst_Routing::wormServentID()
{
    QVERIFY(cSpamTester::IsWormServentID(QByteArray::fromHex("EDDFEA1DEDDFEA1DEDDFEA1DEDDFEA1D")));
    // One changed bit in the last byte is enough to be no match, and so is the right pattern cut
    // to 12 bytes.
    QVERIFY(!cSpamTester::IsWormServentID(QByteArray::fromHex("EDDFEA1DEDDFEA1DEDDFEA1DEDDFEA1E")));
    QVERIFY(!cSpamTester::IsWormServentID(QByteArray::fromHex("EDDFEA1DEDDFEA1DEDDFEA1D")));
}

QTEST_GUILESS_MAIN(tst_Routing)
#include "tst_routing.moc"
