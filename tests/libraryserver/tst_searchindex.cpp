// The indexed matcher against the linear walk over the same names: random libraries and
// random queries must get identical answers, also after rows are added, withdrawn and
// renamed, in the index alone and through a running library object, and in a large library
// where a few words recur in every seventh name.
#include "cfiledb.h"
#include "cfiletable.h"
#include "cquerymatcher.h"
#include "csearchindex.h"
#include "libraryfixture.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace LibraryFixture;

namespace {

constexpr quint32 Seed = 20261214;

const QStringList Vocabulary{
    "love",     "Night", "blue",  "RIVER",  "dance", "fire",  "heart",  "storm", "gold",
    "dream",    "road",  "light", "the",    "and",   "mp3",   "live",   "remix", "Café",
    "naïve",    "Ärger", "ÖL",    "straße", "Ωmega", "ΣΟΦΙΑ", "日本語", "東京",  "Ѐльф",
    "İstanbul", "ﬁle",   "a",     "x",      "ab",    "zz",    "é",      "01",    "2024",
    "aaaa",     "abab",  "tt",    "ttt",    "İ",     "K",     "ß",      "ǅemal"};
const QString Punctuation = QStringLiteral(" -_.()[]&!,'+~");

QString randomWord(QRandomGenerator &random)
{
    switch (random.bounded(6)) {
    case 0:
        return QString::number(random.bounded(100000));
    case 1: {
        QString noise;
        for (int i = random.bounded(1, 6); i > 0; --i)
            noise += QChar(u'a' + random.bounded(26));
        return noise;
    }
    default:
        return Vocabulary.at(random.bounded(qsizetype(Vocabulary.size())));
    }
}

QString randomName(QRandomGenerator &random)
{
    QString name;
    // Now and then a name far longer than any query.
    const int words = random.bounded(100) == 0 ? 60 : random.bounded(1, 7);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            name += Punctuation.at(random.bounded(qsizetype(Punctuation.size())));
        name += randomWord(random);
    }
    if (random.bounded(3) == 0)
        name += QStringLiteral(".mp3");
    return name;
}

// A piece of a name: its start or its middle, at any length.
QByteArray pieceOf(const QString &name, QRandomGenerator &random)
{
    const qsizetype from = random.bounded(2) == 0 ? 0 : random.bounded(name.size());
    const qsizetype length = random.bounded(1, 12);
    QString piece = name.mid(from, length);
    if (random.bounded(2) == 0)
        piece = piece.toUpper();
    return piece.toUtf8();
}

QByteArray randomQuery(const QStringList &names, QRandomGenerator &random)
{
    switch (random.bounded(12)) {
    case 0:
        return "    "; // the whole-list query
    case 1:
        return QByteArray(random.bounded(0, 4), ' ');
    case 2: // longer than any query on the wire
        return pieceOf(names.at(random.bounded(names.size())), random).repeated(40);
    case 3:
        return QByteArray("\xe9t\xe9 caf\xe9"); // not UTF-8: read as Latin-1
    default:
        break;
    }
    QByteArrayList words;
    for (int i = random.bounded(1, 6); i > 0; --i) {
        switch (random.bounded(5)) {
        case 0:
            words << randomWord(random).toUtf8();
            break;
        case 1:
            words << (words.isEmpty() ? QByteArray("qqq") : words.constLast()); // repeated
            break;
        default:
            words << pieceOf(names.at(random.bounded(names.size())), random);
        }
    }
    // Single spaces mostly, now and then a blank word or a leading space.
    QByteArray query = words.join(random.bounded(5) == 0 ? "  " : " ");
    if (random.bounded(8) == 0)
        query.prepend(' ');
    return query;
}

struct Mismatch
{
    QByteArray query;
    QByteArray indexed;
    QByteArray reference;
};

QByteArray describe(const cQueryMatcher::Answer &answer)
{
    return QByteArray::number(answer.count) + " records, " +
           QByteArray::number(answer.hits.size()) + " bytes";
}

cQueryMatcher::Answer referenceDoSearch(const cSearchIndex &index, const QByteArray &query,
                                        qint16 maxHits)
{
    return cQueryMatcher::join(index,
                               index.linearMatchingRows(cQueryMatcher::DoSearchWords(query),
                                                        cQueryMatcher::answerLimit(maxHits)));
}

cQueryMatcher::Answer referenceDoSearch2(const cSearchIndex &index, const QByteArray &query,
                                         qint16 maxHits)
{
    const std::optional<QList<QByteArray>> words = cQueryMatcher::DoSearch2Words(query);
    if (!words)
        return {};
    return cQueryMatcher::join(
        index, index.linearMatchingRows(*words, cQueryMatcher::answerLimit(maxHits)));
}

// The first query whose answers differ between indexed (under test) and reference (a walk
// over every name of a freshly built index), by either matcher.
std::optional<Mismatch> firstMismatch(const cSearchIndex &indexed, const cSearchIndex &reference,
                                      const QStringList &names, QRandomGenerator &random,
                                      int queries)
{
    for (int i = 0; i < queries; ++i) {
        const QByteArray query = randomQuery(names, random);
        const qint16 maxHits = random.bounded(4) == 0 ? qint16(random.bounded(1, 40)) : 0;
        const cQueryMatcher::Answer a = cQueryMatcher::DoSearch(indexed, query, maxHits);
        const cQueryMatcher::Answer b = referenceDoSearch(reference, query, maxHits);
        if (a.hits != b.hits || a.count != b.count)
            return Mismatch{"DoSearch \"" + query + '"', describe(a), describe(b)};
        const cQueryMatcher::Answer a2 = cQueryMatcher::DoSearch2(indexed, query, maxHits);
        const cQueryMatcher::Answer b2 = referenceDoSearch2(reference, query, maxHits);
        if (a2.hits != b2.hits || a2.count != b2.count)
            return Mismatch{"DoSearch2 \"" + query + '"', describe(a2), describe(b2)};
    }
    return std::nullopt;
}

cFileRow fileRow(qint32 row, const QString &name)
{
    cFileRow file;
    file.name = name;
    file.directory = QStringLiteral("/music/");
    file.size = QStringLiteral("1000");
    file.hitRecord = cFileTable::hitRecord(row, 1000, name, QString());
    file.available = QStringLiteral("t");
    return file;
}

// QVERIFY2 builds its message also when the check holds: nothing to tell then.
QString failure(const std::optional<Mismatch> &mismatch, qsizetype names, const char *when)
{
    if (!mismatch)
        return QString();
    return QStringLiteral("seed %1, %2 names, %3: %4 gives %5 from the index, %6 from the walk")
        .arg(Seed)
        .arg(names)
        .arg(QLatin1String(when), QString::fromUtf8(mismatch->query),
             QString::fromUtf8(mismatch->indexed), QString::fromUtf8(mismatch->reference));
}

// A table as the library object would rebuild it from its rows.
std::unique_ptr<cFileTable> tableOf(const QList<cFileRow> &rows)
{
    auto table = std::make_unique<cFileTable>();
    for (const cFileRow &row : rows) {
        if (!row.name.isEmpty())
            table->addRow(row);
    }
    return table;
}

} // namespace

class tst_SearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void randomLibraries_data();
    void randomLibraries();
    void largeLibraryCommonWords();
    void edgeCases_data();
    void edgeCases();
    void throughTheLibraryObject();
};

void tst_SearchIndex::randomLibraries_data()
{
    QTest::addColumn<int>("names");
    for (const int names : {1, 2, 40, 700, 5000, 50000})
        QTest::addRow("%d names", names) << names;
}

void tst_SearchIndex::randomLibraries()
{
    QFETCH(int, names);
    QRandomGenerator random(Seed + quint32(names));
    cFileTable table;
    QStringList shown;
    for (int i = 0; i < names; ++i) {
        shown << randomName(random);
        table.addRow(fileRow(i, shown.constLast()));
    }
    cSearchIndex index;
    index.RebuildSearchIndex(table);
    table.takeChangedRows();
    // The walk over the large libraries is slow under the sanitizers: fewer queries there.
    const bool largest = names >= 50000;
    const int queries = largest ? 40 : names >= 5000 ? 150 : 400;
    std::optional<Mismatch> mismatch = firstMismatch(index, index, shown, random, queries);
    QVERIFY2(!mismatch, qPrintable(failure(mismatch, names, "after the build")));

    // Rounds of adds, withdrawals, returns and renames, each followed row by row.
    for (int round = 0; round < (largest ? 1 : 4); ++round) {
        for (int change = qMax(3, names / 20); change > 0; --change) {
            const qint32 row = qint32(random.bounded(table.FileIDMax()));
            switch (random.bounded(4)) {
            case 0:
                shown << randomName(random);
                table.addRow(fileRow(table.FileIDMax(), shown.constLast()));
                break;
            case 1:
                table.setAvailable(row, false);
                break;
            case 2:
                table.setAvailable(row, true);
                break;
            default:
                table.rewriteRow(row, fileRow(row, randomName(random)), 0);
            }
        }
        for (const qint32 row : table.takeChangedRows())
            index.updateRow(table, row);
        cSearchIndex fresh;
        fresh.RebuildSearchIndex(table);
        mismatch = firstMismatch(index, fresh, shown, random, queries / 4);
        QVERIFY2(!mismatch, qPrintable(failure(mismatch, table.FileIDMax(), "after changes")));
    }
}

void tst_SearchIndex::largeLibraryCommonWords()
{
    // Each of seven words is in every seventh name, so their lists are bitmaps and an answer
    // stops at its cap early; paired with a rarer word it lies deep in the rows. The bitmaps
    // span many of the stretches they are joined by, the last one short, and rare sequences
    // lie far enough apart for gaps of three bytes. Speed at a million names is the benchmark's.
    constexpr int Names = 200000;
    const QStringList common{"love", "night", "blue", "river", "dance", "fire", "heart"};
    QRandomGenerator random(Seed);
    cFileTable table;
    QStringList sample; // names to take query pieces from, from every part of the rows
    for (int i = 0; i < Names; ++i) {
        // Short names: the index's build is what costs most here under the sanitizers.
        const QString name =
            QStringLiteral("%1 %2 %3").arg(common.at(i % common.size()), randomWord(random)).arg(i);
        table.addRow(fileRow(i, name));
        if (i % 1000 == 0)
            sample << name;
    }
    cSearchIndex index;
    index.RebuildSearchIndex(table);
    table.takeChangedRows();

    const QByteArray fixed[] = {"river",      "RIVER blue",      "Night 99",    "heart 999999",
                                "love dance", "fire 7",          "e",           "er",
                                "river 99",   " blue 12 mp3",    "zzz",         "love 5 fire",
                                "9999",       "dance \xe9t\xe9", "night blue 9"};
    const auto compare = [&](const QByteArray &query, qint16 maxHits) {
        const cQueryMatcher::Answer a = cQueryMatcher::DoSearch(index, query, maxHits);
        const cQueryMatcher::Answer b = referenceDoSearch(index, query, maxHits);
        const cQueryMatcher::Answer a2 = cQueryMatcher::DoSearch2(index, query, maxHits);
        const cQueryMatcher::Answer b2 = referenceDoSearch2(index, query, maxHits);
        return a.hits == b.hits && a.count == b.count && a2.hits == b2.hits && a2.count == b2.count;
    };
    for (const QByteArray &query : fixed) {
        for (const qint16 maxHits : {qint16(0), qint16(1), qint16(40)})
            QVERIFY2(compare(query, maxHits), query.constData());
    }
    std::optional<Mismatch> mismatch = firstMismatch(index, index, sample, random, 20);
    QVERIFY2(!mismatch, qPrintable(failure(mismatch, Names, "after the build")));

    // Withdrawals, returns and renames spread over the rows reach the lists in their middle.
    for (int change = 0; change < 2000; ++change) {
        const qint32 row = qint32(random.bounded(Names));
        switch (random.bounded(3)) {
        case 0:
            table.setAvailable(row, false);
            break;
        case 1:
            table.setAvailable(row, true);
            break;
        default:
            table.rewriteRow(row, fileRow(row, randomName(random)), 0);
        }
    }
    for (const qint32 row : table.takeChangedRows())
        index.updateRow(table, row);
    for (const QByteArray &query : fixed)
        QVERIFY2(compare(query, 0), query.constData());
    mismatch = firstMismatch(index, index, sample, random, 20);
    QVERIFY2(!mismatch, qPrintable(failure(mismatch, Names, "after changes")));
}

void tst_SearchIndex::edgeCases_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("everyWord"); // DoSearch2, else DoSearch
    QTest::addColumn<QList<qint32>>("rows");

    QTest::newRow("one-byte word, short names")
        << QStringList{"a", "b", "ab", "ba"} << QByteArray("A") << false << QList<qint32>{0, 2, 3};
    QTest::newRow("two-byte word at the end of a name")
        << QStringList{"xab", "abx", "axb"} << QByteArray("ab") << false << QList<qint32>{0, 1};
    QTest::newRow("word repeating its own sequence")
        << QStringList{"aaa", "aaaa", "aaaaa"} << QByteArray("aaaa") << false
        << QList<qint32>{1, 2};
    QTest::newRow("one character of two bytes")
        << QStringList{"caf\u00e9", "cafe", "\u00c9t\u00e9"} << QByteArray("\xc3\x89") << false
        << QList<qint32>{0, 2};
    QTest::newRow("lower case longer than upper case")
        << QStringList{"\u0130stanbul", "istanbul"} << QByteArray("\xc4\xb0s") << false
        << QList<qint32>{0};
    QTest::newRow("not UTF-8: Latin-1")
        << QStringList{"caf\u00e9", "cafe"} << QByteArray("CAF\xc9") << false << QList<qint32>{0};
    QTest::newRow("blank first word: further words decide")
        << QStringList{"blue moon", "red moon"} << QByteArray(" moon blu") << false
        << QList<qint32>{0};
    QTest::newRow("only short further words: the first decides")
        << QStringList{"blue moon", "red moon"} << QByteArray("moon re xx") << false
        << QList<qint32>{0, 1};
    QTest::newRow("only blanks: every name")
        << QStringList{"one", "two"} << QByteArray("  ") << false << QList<qint32>{0, 1};
    QTest::newRow("every word: short and blank words count")
        << QStringList{"blue moon", "red moon"} << QByteArray("re  m") << true << QList<qint32>{1};
    QTest::newRow("every word: the empty query matches nothing")
        << QStringList{"one"} << QByteArray() << true << QList<qint32>{};
    QTest::newRow("sequence in no name")
        << QStringList{"abc"} << QByteArray("abd") << false << QList<qint32>{};
}

void tst_SearchIndex::edgeCases()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, query);
    QFETCH(bool, everyWord);
    QFETCH(QList<qint32>, rows);
    cFileTable table;
    for (const QString &name : names)
        table.addRow(fileRow(table.FileIDMax(), name));
    cSearchIndex index;
    index.RebuildSearchIndex(table);
    const cQueryMatcher::Answer indexed = everyWord ? cQueryMatcher::DoSearch2(index, query, 0)
                                                    : cQueryMatcher::DoSearch(index, query, 0);
    const cQueryMatcher::Answer reference =
        everyWord ? referenceDoSearch2(index, query, 0) : referenceDoSearch(index, query, 0);
    QCOMPARE(indexed.hits, cQueryMatcher::join(index, rows).hits);
    QCOMPARE(reference.hits, indexed.hits);
}

void tst_SearchIndex::throughTheLibraryObject()
{
    QRandomGenerator random(Seed);
    QTemporaryDir home;
    QTemporaryDir top;
    QVERIFY(home.isValid() && top.isValid());
    const QString shared = canonical(top.path());
    QStringList names;
    const auto newName = [&] {
        QString name;
        do {
            name = randomName(random).replace(QLatin1Char('/'), QLatin1Char('-')) +
                   QStringLiteral(".txt");
        } while (names.contains(name) || name.toUtf8().size() > 200);
        names << name;
        return name;
    };
    for (int i = 0; i < 300; ++i)
        QVERIFY(writeFile(shared + (i % 2 ? QStringLiteral("sub/") : QString()) + newName(), 10));

    cFileDB db(home.path());
    db.AddDirectory(shared);
    db.setFileExtensions(QStringLiteral("txt"));
    QSignalSpy scanned(&db, &cFileDB::ScanDone);
    QSignalSpy hits(&db, &cFileDB::SearchHit);
    db.startScanning();
    QVERIFY(scanned.wait(30000));

    // Answers as the library object sends them, against the walk over its rows as they stand.
    const auto compareAnswers = [&](const char *when) {
        const std::unique_ptr<cFileTable> table = tableOf(db.GetMyLibrary());
        cSearchIndex reference;
        reference.RebuildSearchIndex(*table);
        for (int i = 0; i < 200; ++i) {
            const QByteArray query = randomQuery(names, random);
            if (cQueryMatcher::isWholeListQuery(query))
                continue; // answered from the table, not the index
            hits.clear();
            db.DoSearch(cQuery{query, QByteArray(16, 'q'), 1});
            const cQueryMatcher::Answer expected = referenceDoSearch(reference, query, 0);
            const QByteArray sent = hits.isEmpty() ? QByteArray() : hits.at(0).at(1).toByteArray();
            QVERIFY2(sent == expected.hits,
                     qPrintable(QStringLiteral("seed %1, %2: \"%3\" differs")
                                    .arg(Seed)
                                    .arg(QLatin1String(when), QString::fromUtf8(query))));
        }
    };
    compareAnswers("after the scan");
    if (QTest::currentTestFailed())
        return;

    // Finished downloads join, shared files are withdrawn.
    for (int i = 0; i < 20; ++i) {
        const QString name = newName();
        QVERIFY(writeFile(shared + name, 10));
        QVERIFY(db.AddNewDownloadToShared(name, shared));
        db.RemoveFileFromShared(qint32(random.bounded(1, db.FileIDMax())));
    }
    compareAnswers("after downloads and withdrawals");
    if (QTest::currentTestFailed())
        return;

    // Renames on disk reach the index through the watcher's rescan.
    db.setWatchMyDirectories(true);
    QSignalSpy changed(&db, &cFileDB::FilesChanged);
    QDir sub(shared + QStringLiteral("sub"));
    const QStringList present = sub.entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < 10; ++i)
        QVERIFY(sub.rename(present.at(i * 7), newName()));
    QVERIFY(changed.wait(30000));
    compareAnswers("after renames");
}

QTEST_GUILESS_MAIN(tst_SearchIndex)
#include "tst_searchindex.moc"
