#include "csearchmanager.h"
#include "hitbuilder.h"
#include "prompt.h"
#include "routerfixture.h"

#include <QtTest>

namespace {

// The search manager on the engine's router, and the questions it asks with their answer.
struct ManagerFixture : RouterFixture
{
    ManagerFixture()
    {
        router->setSearches(&searches);
        router->setSpy(&searches);
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            asked.append(question.title);
            // A prompt may come without a reply to call; its title is recorded either way.
            if (reply)
                reply(answer);
        });
    }
    // The asker captures this and Prompt outlives the fixture, so it is removed before the members
    // it uses are destroyed.
    ~ManagerFixture() { Prompt::setAsker({}); }

    // Built from the base's pool and manager, which exist by then because bases are constructed
    // before members.
    cSearchManager searches{*pool, manager};
    QStringList asked;
    Prompt::Answer answer = Prompt::Answer::No;
};

} // namespace

// The user's query into the network and the manager's bookkeeping of the slots.
class tst_SearchManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test fills the rows from the slot ending in _data before it runs the slot of the same
    // name.
    void queryMessage_data();
    void queryMessage();
    void floodGuard();
    void notConnected_data();
    void notConnected();
    void slotTwoReplaced();
    void iconNumbers();
    void routedHitReachesSlot();
};

void tst_SearchManager::queryMessage_data()
{
    // The limit counts UTF-8 bytes, not characters: 252 is the longest query sent. 251 letters
    // plus U+00E9, which takes two bytes, make 253 and are refused.
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("sent");
    QTest::newRow("252 ASCII bytes") << QString(252, QLatin1Char('a')) << true;
    QTest::newRow("253 bytes") << QString(253, QLatin1Char('a')) << false;
    QTest::newRow("252 characters, one of two bytes")
        << QString(251, QLatin1Char('a')) + QChar(0xE9) << false;
    QTest::newRow("utf-8") << QStringLiteral("caf\u00e9") << true;
}

void tst_SearchManager::queryMessage()
{
    QFETCH(QString, query);
    QFETCH(bool, sent);
    ManagerFixture f;
    auto peer = f.establishedPeer(QStringLiteral("127.0.0.1"));
    QVERIFY(peer);
    f.searches.screen().setQueryText(0, query);
    // Too large for the two-byte speed field; the message below must carry the cap of 65535, not
    // the wrapped value 4464.
    f.searches.screen().setMinSpeedText(QStringLiteral("70000"));
    QCOMPARE(f.searches.StartSearch(0, true), sent);
    // A refused query asks once and leaves the slot without a GUID, so it does not count as
    // running.
    if (!sent) {
        QCOMPARE(f.asked, QStringList{"Search Too Long"});
        QVERIFY(f.searches.slot(0).SearchGUID.isEmpty());
        return;
    }
    QCOMPARE(f.searches.screen().foundLabel(), QStringLiteral("Searching now..."));
    const QByteArray guid = f.searches.slot(0).SearchGUID;
    QCOMPARE(guid.size(), 16);
    // The message arrives through the event loop, so received() is complete only after this wait.
    QVERIFY(peer->waitFor(guid));
    const QByteArray message = WireMessages::find(peer->received(), WireMessages::Query, guid);
    const QByteArray bytes = query.toUtf8();
    // 23 header bytes come first: the GUID in 0 to 15, the type at 16, two single bytes, and the
    // payload length at 19. The payload is two bytes of speed, the text and a closing zero. With
    // 252 letters it is 255 bytes long and the message 278.
    QCOMPARE(message.size(), 23 + bytes.size() + 3);
    QCOMPARE(quint8(message.at(16)), quint8(0x80));
    QCOMPARE(int(message.at(17)), 7);
    QCOMPARE(int(message.at(18)), 0);
    QCOMPARE(message.mid(19, 4), WireMessages::littleEndian32(quint32(bytes.size() + 3)));
    QCOMPARE(message.mid(23, 2), WireMessages::littleEndian16(65535));
    QCOMPARE(message.mid(25), bytes + '\0');
    QCOMPARE(f.searches.CheckGUID(guid), 0);
}

void tst_SearchManager::floodGuard()
{
    ManagerFixture f;
    auto peer = f.establishedPeer(QStringLiteral("127.0.0.1"));
    QVERIFY(peer);
    f.searches.screen().setQueryText(0, QStringLiteral("one"));
    f.searches.screen().setQueryText(1, QStringLiteral("two"));
    // The first search of the process is not held back.
    QVERIFY(f.searches.StartSearch(0, true));
    // The second argument switches the guard on. This call follows the first at once, so it is
    // held back and slot 1 stays free.
    QVERIFY(!f.searches.StartSearch(1, true));
    QCOMPARE(f.asked, QStringList{"Search Flood Detected"});
    // From another screen the guard does not apply, but the time is taken.
    f.searches.StartNewSearchFromOtherScreen(QStringLiteral("three"), 0);
    // Slot 0 is still running, so the search from the other screen lands in the free slot 1.
    QCOMPARE(f.searches.slot(1).SearchString, QStringLiteral("three"));
    QVERIFY(!f.searches.StartSearch(0, true));
    QCOMPARE(f.asked.size(), 2);
}

void tst_SearchManager::notConnected_data()
{
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<bool>("firewalled");
    // The answer travels as an int and is cast back to Prompt::Answer in notConnected().
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("allowIncoming");
    QTest::newRow("connecting") << true << false << int(Prompt::Answer::Yes)
                                << QStringList{"Corvalen is Connecting"} << false;
    QTest::newRow("no") << false << false << int(Prompt::Answer::No) << QStringList{"Not Connected"}
                        << false;
    QTest::newRow("yes") << false << false << int(Prompt::Answer::Yes)
                         << QStringList{"Not Connected", "Auto-Connect Turned On"} << true;
    // Turning auto-connect on also allows incoming connections, except when firewalled: the
    // prompts are the same, but AllowIncoming() stays false.
    QTest::newRow("yes, firewalled")
        << false << true << int(Prompt::Answer::Yes)
        << QStringList{"Not Connected", "Auto-Connect Turned On"} << false;
}

void tst_SearchManager::notConnected()
{
    QFETCH(bool, autoConnect);
    QFETCH(bool, firewalled);
    QFETCH(int, answer);
    QFETCH(bool, allowIncoming);
    // No peer is established here, which is what makes StartSearch take the unconnected path.
    ManagerFixture f;
    globals().Firewalled = firewalled;
    f.manager.InitHostStuff(false, 5, autoConnect, false);
    f.answer = Prompt::Answer(answer);
    f.searches.screen().setQueryText(0, QStringLiteral("song"));
    // Even the answer Yes does not start this search; it only turns auto-connect on, and the slot
    // stays empty.
    QVERIFY(!f.searches.StartSearch(0, true));
    QTEST(f.asked, "asked");
    QVERIFY(f.searches.slot(0).SearchGUID.isEmpty());
    QCOMPARE(f.manager.AutoConnect(), autoConnect || answer == int(Prompt::Answer::Yes));
    QCOMPARE(f.manager.AllowIncoming(), allowIncoming);
}

void tst_SearchManager::slotTwoReplaced()
{
    ManagerFixture f;
    auto peer = f.establishedPeer(QStringLiteral("127.0.0.1"));
    QVERIFY(peer);
    // False leaves the flood guard out, so three searches can start in quick succession and occupy
    // slots 0 to 2.
    for (int n = 0; n < 3; ++n) {
        f.searches.screen().setQueryText(n, QStringLiteral("query %1").arg(n));
        QVERIFY(f.searches.StartSearch(n, false));
    }
    const QByteArray old = f.searches.slot(2).SearchGUID;
    QCOMPARE(f.searches.CheckGUID(old), 2);
    QSignalSpy chosen(&f.searches.screen(), &SearchScreen::tabChosen);
    // With the three slots running, the last one is replaced. The type comes from the name's
    // extension. The size is 5120512 bytes, shown as 5,000.50 KB, while the slot keeps whole
    // kilobytes, 5120000.
    f.searches.StartNewSearchFromOtherScreen(QStringLiteral("tune.mp3"), 5000 * 1024 + 512);
    // The old GUID must no longer match, or late hits for the replaced query would land among the
    // new results.
    QCOMPARE(f.searches.CheckGUID(old), -1);
    QCOMPARE(f.searches.CheckGUID(f.searches.slot(2).SearchGUID), 2);
    QCOMPARE(f.searches.screen().typeText(2), QStringLiteral("mp3"));
    QCOMPARE(f.searches.screen().minSizeText(), QStringLiteral("5,000.50"));
    QCOMPARE(f.searches.slot(2).SearchMinSize, 5000 * 1024);
    QCOMPARE(f.searches.slot(2).SearchFileType, QStringLiteral("mp3"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 2);
    f.searches.StopSearch(1);
    // A stopped slot has an empty GUID, so an empty one must match no slot instead of finding slot
    // 1.
    QCOMPARE(f.searches.CheckGUID(QByteArray()), -1);
    QCOMPARE(f.searches.CheckGUID(f.searches.slot(1).SearchGUID), -1);
}

void tst_SearchManager::iconNumbers()
{
    ManagerFixture f;
    // GetIconNumber() alternates between two icons from call to call. Four calls are an even
    // number, so the next sequence starts on the same half again.
    const auto sequence = [&f] {
        QList<int> icons;
        for (int i = 0; i < 4; ++i)
            icons.append(f.searches.GetIconNumber());
        return icons;
    };
    f.searches.setSearchGood(true);
    QCOMPARE(sequence(), (QList<int>{1, 0, 1, 0}));
    // A non-empty SearchString is enough for the slot to count as running here; no network is
    // needed.
    f.searches.slot(1).SearchString = QStringLiteral("running");
    QCOMPARE(sequence(), (QList<int>{5, 4, 5, 4}));
    f.searches.slot(1).SearchUnseenHits = true;
    QCOMPARE(sequence(), (QList<int>{5, 0, 5, 0}));
    f.searches.setSearchGood(false);
    f.searches.slot(2).SearchString = QStringLiteral("also");
    QCOMPARE(sequence(), (QList<int>{12, 8, 12, 8}));
}

void tst_SearchManager::routedHitReachesSlot()
{
    ManagerFixture f;
    auto peer = f.establishedPeer(QStringLiteral("127.0.0.1"));
    QVERIFY(peer);
    f.searches.screen().setQueryText(0, QStringLiteral("song"));
    QVERIFY(f.searches.StartSearch(0, false));
    const QByteArray guid = f.searches.slot(0).SearchGUID;
    // The query has to reach the peer before the peer answers it.
    QVERIFY(peer->waitFor(guid));
    peer->send(queryHit(guid, HitHost(), {{3, 1234, "song.mp3", {}}}));
    // A hit for no own search goes to the spy while it is active.
    f.searches.setSpyActive(true);
    peer->send(queryHit(WireMessages::newGuid(), HitHost(), {{3, 1234, "other.mp3", {}}}));
    // Both hits must have passed the router before the counts are read. The spy's count of 1 is
    // the foreign hit alone.
    QVERIFY(RouterFixture::sync(*peer));
    QCOMPARE(f.searches.slot(0).UniqueHitCount(), 1);
    QCOMPARE(f.searches.slot(0).result(0).srFileSize, 1234);
    QCOMPARE(f.searches.spy().SearchHitCount, 1);
}

QTEST_GUILESS_MAIN(tst_SearchManager)
#include "tst_searchmanager.moc"
