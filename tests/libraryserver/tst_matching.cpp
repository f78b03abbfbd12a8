// Matching of queued queries by a real corvdb: the answers as the client receives them.
#include "cquerymatcher.h"
#include "libraryfixture.h"

#include <QTemporaryDir>

using namespace LibraryFixture;

namespace {

// Matches the file sentinel.txt and therefore surely gets an answer. A query without matches gets
// none, so the sentinel's answer is the sign that everything queued before it is done.
const QByteArray Sentinel = QByteArrayLiteral("sentinel");

// Sixteen equal bytes as a query's identifier. It comes back with the answer, so the tag tells
// whose answer it is.
QByteArray guid(char tag)
{
    return QByteArray(16, tag);
}

// One SearchHit signal with its hit bytes parsed. One query can lead to several of these, as
// wholeListInBatches() shows.
struct Answer
{
    QByteArray query;
    QList<Record> records;
    short count = 0;
    short socketIndex = 0;
};

} // namespace

// All tests but queueRefusals() query one corvdb whose 600 rows are scanned once in initTestCase()
// and not changed afterwards. The hit limit is server state that outlives a test, so whoever
// depends on it sets it before asking. Answers come as signals, apart from the calls that ask for
// them, which is why a sentinel query marks their end.
class tst_Matching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void queuedQueries_data();
    void queuedQueries();
    void everyWordMatcher_data();
    void everyWordMatcher();
    void wholeListInBatches();
    void furtherWords_data();
    void furtherWords();

    void queueRefusals();

private:
    // Queues query and then a sentinel query, and gives the answers to query that came
    // before the sentinel's: a query without an answer would have been answered first.
    // Nothing when a query was refused or the sentinel's answer did not come.
    std::optional<QList<Answer>> ask(const QByteArray &query, short maxHits, short socketIndex = 7);

    // Declared before the proxy, so both folders are removed only after it is gone.
    QTemporaryDir m_home;
    QTemporaryDir m_top;
    cFileDBProxy m_proxy;
    cFileDBInterface *m_db = nullptr;
};

void tst_Matching::initTestCase()
{
    QVERIFY(m_home.isValid() && m_top.isValid());
    const QStringList names{
        "The Beatles - Help.mp3",
        "the beatles - yesterday.mp3",
        "Beatles Help Live.txt",
        "help me.txt",
        "mp3 collection.txt",
        "ALPHA bravo charlie delta echo foxtrot.txt",
        "alpha bravo charlie delta echo.txt",
        "alpha bravo charlie delta.txt",
        "sentinel.txt",
    };
    for (const QString &name : names)
        QVERIFY(writeFile(m_top.filePath(name), 100));
    // The leading zero makes text order equal to number order; without it song10 would come before
    // song2 and the row with the first 32 songs would not hold. The sum is 1 page, 9 names, 40
    // songs and 550 filler files, together 600.
    for (int i = 1; i <= 40; ++i)
        QVERIFY(writeFile(
            m_top.filePath(QStringLiteral("many/song%1.txt").arg(i, 2, 10, QLatin1Char('0'))), 50));
    // 600 available rows with the page.
    for (int i = 0; i < 600 - 1 - 40 - names.size(); ++i)
        QVERIFY(writeFile(
            m_top.filePath(QStringLiteral("whole/w%1.txt").arg(i, 3, 10, QLatin1Char('0'))), 5));
    QVERIFY2(m_proxy.start(QStringLiteral(CORVDB_BIN), m_home.path()),
             qPrintable(m_proxy.errorString()));
    m_db = m_proxy.fileDB();
    QCOMPARE(scan(m_proxy, {m_top.path()}), 600);
}

void tst_Matching::cleanupTestCase()
{
    m_proxy.disconnectFromServer();
}

std::optional<QList<Answer>> tst_Matching::ask(const QByteArray &query, short maxHits,
                                               short socketIndex)
{
    // The limit is set on the server and stays there until it is set again.
    m_db->setMaxHits(maxHits);
    QList<Answer> answers;
    bool sentinelAnswered = false;
    // The lambda refers to local variables, so the connection must be cut before this function
    // returns, also when the wait runs out.
    const QMetaObject::Connection connection =
        connect(&m_proxy, &cFileDBProxy::SearchHit, this,
                [&](const QByteArray &theQuery, const QByteArray &hit, short count,
                    const QByteArray &id, short index) {
                    if (id == guid('s')) {
                        sentinelAnswered = true;
                        return;
                    }
                    if (id != guid('q'))
                        return;
                    // Hit bytes that cannot be parsed still leave an answer, with no records, so
                    // the caller's comparison fails instead of the answer vanishing.
                    const std::optional<QList<Record>> records = parseRecords(hit);
                    answers.append({theQuery, records.value_or(QList<Record>()), count, index});
                });
    // The chain stops at the first refusal, so the sentinel is not queued after a refused query.
    // The signals are received while qWaitFor() runs the event loop.
    const bool answered = m_db->queueSearch(query, guid('q'), socketIndex).value() == 0 &&
                          m_db->queueSearch(Sentinel, guid('s'), 0).value() == 0 &&
                          QTest::qWaitFor([&] { return sentinelAnswered; }, 10000);
    disconnect(connection);
    if (!answered)
        return std::nullopt;
    return answers;
}

void tst_Matching::queuedQueries_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<short>("maxHits");
    QTest::addColumn<QStringList>("names"); // in index order

    const QStringList beatles{"Beatles Help Live.txt", "The Beatles - Help.mp3",
                              "the beatles - yesterday.mp3"};
    QTest::newRow("capitals") << QByteArray("BEATLES") << short(0) << beatles;
    // "Beatles Help Live.txt" has two of the words but not "the", and so is left out.
    QTest::newRow("further words")
        << QByteArray("the beatles help") << short(0) << QStringList{"The Beatles - Help.mp3"};
    QTest::newRow("short further word ignored")
        << QByteArray("mp3 xx") << short(0)
        << QStringList{"The Beatles - Help.mp3", "mp3 collection.txt",
                       "the beatles - yesterday.mp3"};
    // After "alpha" the further words are bravo, charlie, delta and echo; foxtrot is the fifth and
    // is not asked for. The file without echo is still left out.
    QTest::newRow("fifth further word ignored")
        << QByteArray("alpha bravo charlie delta echo foxtrot") << short(0)
        << QStringList{"ALPHA bravo charlie delta echo foxtrot.txt",
                       "alpha bravo charlie delta echo.txt"};
    QTest::newRow("leading space")
        << QByteArray(" help beatles") << short(0)
        << QStringList{"Beatles Help Live.txt", "The Beatles - Help.mp3"};
    QTest::newRow("maxHits 1, space without further word")
        << QByteArray("song xx") << short(1) << QStringList{"song01.txt"};
    QStringList first32;
    for (int i = 1; i <= 32; ++i)
        first32 << QStringLiteral("song%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("maxHits 32 of 40") << QByteArray("song") << short(32) << first32;
    QTest::newRow("page answers like a file")
        << QByteArray("WebPage") << short(0) << QStringList{"MyWebpage.html"};
    QTest::newRow("no match, no event") << QByteArray("zzz") << short(0) << QStringList();
    // An empty query fits each row, and the limit cuts the result to rows 0 and 1: the page, then
    // the first file in text order.
    QTest::newRow("empty query, first entries")
        << QByteArray() << short(2)
        << QStringList{"MyWebpage.html", "ALPHA bravo charlie delta echo foxtrot.txt"};
}

void tst_Matching::queuedQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(short, maxHits);
    QFETCH(QStringList, names);
    const std::optional<QList<Answer>> asked = ask(query, maxHits);
    QVERIFY(asked);
    const QList<Answer> &answers = *asked;
    // No match means no signal at all, not one with a count of 0; ask() returns an empty list
    // because only the sentinel answered.
    if (names.isEmpty()) {
        QCOMPARE(answers.size(), 0);
        return;
    }
    QCOMPARE(answers.size(), 1);
    const Answer &answer = answers.constFirst();
    QCOMPARE(answer.query, query); // as queued, capitals and all
    QCOMPARE(answer.socketIndex, short(7));
    QCOMPARE(answer.count, short(names.size()));
    QStringList found;
    quint32 lastRow = 0;
    for (const Record &record : answer.records) {
        // The first record is exempt from the comparison because the page's row is 0, which is
        // also where lastRow starts.
        QVERIFY(found.isEmpty() || record.row > lastRow); // index order is row order
        lastRow = record.row;
        found << QString::fromUtf8(record.name);
        // The row number in a hit has to lead to the same file when the client asks for it with
        // Item().
        const std::optional<cFile> file = item(m_db, int(record.row));
        QVERIFY(file);
        QCOMPARE(file->fileName(), QString::fromUtf8(record.name));
    }
    QCOMPARE(found, names);
}

void tst_Matching::everyWordMatcher_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("names");
    // "be" has two letters and would be skipped by the queued search; here it counts and keeps
    // "help me.txt" out.
    QTest::newRow("every word, short ones too")
        << QByteArray("HELP be") << QStringList{"Beatles Help Live.txt", "The Beatles - Help.mp3"};
    QTest::newRow("empty query matches nothing") << QByteArray() << QStringList();
    QTest::newRow("double space is an empty word")
        << QByteArray("me  help") << QStringList{"help me.txt"};
}

void tst_Matching::everyWordMatcher()
{
    QFETCH(QByteArray, query);
    QFETCH(QStringList, names);
    m_db->setMaxHits(0);
    QSignalSpy hits(&m_proxy, &cFileDBProxy::SearchHit);
    // Both calls go out on one connection before either is waited for, so they arrive in this
    // order and the sentinel's answer comes last.
    QDBusPendingReply<> matched = m_db->DoSearch2(cQuery{query, guid('2'), 3});
    // A sentinel closes the answers.
    QDBusPendingReply<> closing = m_db->DoSearch(cQuery{Sentinel, guid('s'), 0});
    closing.waitForFinished();
    QVERIFY(matched.isValid() && closing.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(!hits.isEmpty() && hits.last().at(3).toByteArray() == guid('s'),
                             10000);
    QStringList found;
    for (const QList<QVariant> &hit : std::as_const(hits)) {
        if (hit.at(3).toByteArray() != guid('2'))
            continue;
        const std::optional<QList<Record>> records = parseRecords(hit.at(1).toByteArray());
        QVERIFY(records);
        for (const Record &record : *records)
            found << QString::fromUtf8(record.name);
    }
    QCOMPARE(found, names);
}

void tst_Matching::wholeListInBatches()
{
    // A query of blanks asks for the whole list. The limit of 1 does not cut it: all 600 rows
    // come, in batches of 255, 255 and 90.
    const std::optional<QList<Answer>> asked = ask("    ", 1);
    QVERIFY(asked);
    const QList<Answer> &answers = *asked;
    QCOMPARE(answers.size(), 3);
    QList<short> counts;
    quint32 expectedRow = 0;
    for (const Answer &answer : answers) {
        counts << answer.count;
        QCOMPARE(answer.records.size(), qsizetype(answer.count));
        for (const Record &record : answer.records) {
            // The numbering runs on across the batches, from 0 to 599, with no row missing or sent
            // twice.
            QCOMPARE(record.row, expectedRow++);
            QVERIFY(record.description.isEmpty());
        }
    }
    QCOMPARE(counts, (QList<short>{255, 255, 90}));
}

void tst_Matching::furtherWords_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::newRow("short and empty words skipped")
        << "ab  abc de  fghi" << QList<QByteArray>{"abc", "fghi"};
    QTest::newRow("at most four") << "one two three four five"
                                  << QList<QByteArray>{"one", "two", "three", "four"};
    QTest::newRow("lower case") << "MIXED Case" << QList<QByteArray>{"mixed", "case"};
    // "éé" is four bytes in UTF-8 but two characters, one fewer than the shortest word kept.
    QTest::newRow("characters, not bytes") << QString::fromUtf8("éé x") << QList<QByteArray>();
}

// Calls the matcher inside this process, without going through corvdb.
void tst_Matching::furtherWords()
{
    QFETCH(QString, rest);
    QFETCH(QList<QByteArray>, words);
    QCOMPARE(cQueryMatcher::SplitSearchWords(rest), words);
}

void tst_Matching::queueRefusals()
{
    // Slower timers: 3 s until the worker starts (the 17 calls and the count must come before
    // it, also on a loaded machine), 300 ms until a scan starts.
    QTemporaryDir home;
    // The server inherits the variable from this process. It is removed right after the start and
    // before the check, which could return, so that servers started later are not slowed.
    qputenv("CORV_TIME_SCALE", "300");
    cFileDBProxy proxy;
    const bool started = proxy.start(QStringLiteral(CORVDB_BIN), home.path());
    qunsetenv("CORV_TIME_SCALE");
    QVERIFY2(started, qPrintable(proxy.errorString()));
    cFileDBInterface *db = proxy.fileDB();

    db->AddDirectory(m_top.path()).waitForFinished();
    db->setFileExtensions(QStringLiteral("txt"));
    QSignalSpy done(&proxy, &cFileDBProxy::ScanDone);
    db->startScanning().waitForFinished();
    QCOMPARE(db->queueSearch("help", guid('a'), 1).value(), 1); // a scan is under way
    QVERIFY(done.wait(20000));
    QCOMPARE(db->QueueCount().value(), 0);

    QSignalSpy hits(&proxy, &cFileDBProxy::SearchHit);
    // The replies are collected unread: waiting for each in turn would give the worker time to
    // start and take queries out before the seventeenth arrives.
    QList<QDBusPendingReply<int>> queued;
    for (int i = 0; i < 17; ++i)
        queued << db->queueSearch("help", guid(char('a' + i)), short(i));
    for (QDBusPendingReply<int> &reply : queued)
        reply.waitForFinished();
    for (int i = 0; i < 16; ++i)
        QCOMPARE(queued.at(i).value(), 0);
    // The queue holds 16 queries, so number 17, at index 16, is refused with 1 and gets no hit.
    QCOMPARE(queued.at(16).value(), 1);
    QCOMPARE(db->SearchQCount().value(), 16);
    // "help" matches files here, so each of the 16 accepted queries gives a signal that can be
    // counted.
    QTRY_COMPARE_WITH_TIMEOUT(hits.size(), 16, 10000);
    for (int i = 0; i < 16; ++i) // oldest first, each with its own identifier and socket
        QCOMPARE(hits.at(i).at(4).value<short>(), short(i));
    QCOMPARE(db->QueueCount().value(), 0);
    // Once emptied, the queue takes queries again.
    QCOMPARE(db->queueSearch("help", guid('z'), 1).value(), 0);
}

QTEST_GUILESS_MAIN(tst_Matching)
#include "tst_matching.moc"
