/*
 * Checks how downloaded files are named and stored: the key built from a name and a size, the
 * conversion of a remote name into a local one, and the creation, checking, moving and writing of
 * files on disk. The table of names feeds one test that holds two functions to the same verdict.
 * The tests that create files by path each work below their own temporary directory, so they share
 * no state. The last test changes a process-wide limit and signal handler and puts both back
 * before comparing results.
 */
#include "downloadfiles.h"
#include "hitkey.h"
#include "localname.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

class TestNames : public QObject
{
    Q_OBJECT

private slots:
    void hitKey();
    void localName_data();
    void localName();
    void longName();
    void tempFiles();
    void storedTempPath();
    void move();
    void shortWrites();
};

void TestNames::hitKey()
{
    QCOMPARE(HitKey("Song.MP3", 4000), QStringLiteral("song.mp34000"));
    QCOMPARE(HitKey("x", -1), QStringLiteral("x-1"));
    // Bytes above ASCII keep their place, one character each.
    QCOMPARE(HitKey("\xc3\x84"
                    "B",
                    1)
                 .size(),
             4);
    // The literal is split because a hex escape takes every hex digit that follows, so B would
    // otherwise join \x84. Only the ASCII letter is lowered; the two high bytes stay as they are.
    QCOMPARE(HitKey("\xc3\x84"
                    "B",
                    1),
             QString::fromLatin1("\xc3\x84"
                                 "b1"));
}

void TestNames::localName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("local");
    QTest::newRow("plain") << QByteArray("song.mp3") << QStringLiteral("song.mp3");
    QTest::newRow("climbing") << QByteArray("../../x") << QStringLiteral(".._.._x");
    QTest::newRow("absolute") << QByteArray("/etc/passwd") << QStringLiteral("_etc_passwd");
    // An empty expected string means the name is refused outright instead of being repaired.
    QTest::newRow("dot dot") << QByteArray("..") << QString();
    QTest::newRow("dot") << QByteArray(".") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("header injection") << QByteArray("a\r\nHost: x") << QString();
    // The explicit length keeps the bytes after the NUL, where the plain constructor would stop at
    // "a".
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString();
    QTest::newRow("tab and DEL") << QByteArray("a\tb\x7f") << QStringLiteral("a_b_");
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa4.mp3") << QString::fromUtf8("\xc3\xa4.mp3");
    // A lone 0xe4 is not valid UTF-8, so it is read as Latin-1 and gives the same name as the row
    // above.
    QTest::newRow("Latin-1") << QByteArray("\xe4.mp3") << QString::fromUtf8("\xc3\xa4.mp3");
}

void TestNames::localName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, local);
    QCOMPARE(LocalName::make(name), local);
    // Both functions must agree: a name is acceptable exactly when make() returns something.
    QCOMPARE(LocalName::acceptable(name), !local.isEmpty());
}

void TestNames::longName()
{
    const QByteArray name = QByteArray(300, 'a') + ".mp3";
    const QString local = LocalName::make(name);
    QCOMPARE(local.toUtf8().size(), LocalName::MaximumBytes);
    // The 304 bytes are shortened in the stem, so the extension survives.
    QVERIFY(local.endsWith(QLatin1String("a.mp3")));
    // A cut never splits a character.
    const QString wide = LocalName::make(QByteArray(101, 'x') + QString(100, QChar(0xe4)).toUtf8());
    // The two-byte characters start at odd offsets from 101 on, so a cut at an even length beyond
    // that would land inside one. Dropping the partial character may leave the result below the
    // maximum.
    QVERIFY(wide.toUtf8().size() <= LocalName::MaximumBytes);
    QVERIFY(!wide.contains(QChar(QChar::ReplacementCharacter)));
}

void TestNames::tempFiles()
{
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/new/temp");
    QString error;
    QString path;
    auto first = DownloadFiles::createTempFile(temp, QStringLiteral("a.bin"), &path, &error);
    QVERIFY2(first, qPrintable(error));
    QVERIFY(path.startsWith(temp + u'/'));
    QVERIFY(path.endsWith(QLatin1String("a.bin")));
    QVERIFY(!(QFileInfo(path).permissions() & QFileDevice::ExeOwner));
    // Every number taken but one: the free one is found, nothing existing is opened.
    for (int i = 0; i <= 10000; ++i) {
        if (i == 4711)
            continue;
        // The links dangle, since the sentinel is never created. Opening one for writing would
        // follow it and create the target, which the last check would notice.
        QFile::link(dir.path() + QStringLiteral("/sentinel"),
                    temp + u'/' + QString::number(i) + QStringLiteral("b.bin"));
    }
    auto second = DownloadFiles::createTempFile(temp, QStringLiteral("b.bin"), &path, &error);
    QVERIFY2(second, qPrintable(error));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("4711b.bin"));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/sentinel")));
}

void TestNames::storedTempPath()
{
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/temp");
    QDir().mkpath(temp);
    QFile inside(temp + QStringLiteral("/1a.bin"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.close();
    QFile outside(dir.path() + QStringLiteral("/outside"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    QFile::link(outside.fileName(), temp + QStringLiteral("/2link"));
    QDir().mkpath(temp + QStringLiteral("/sub"));
    QVERIFY(DownloadFiles::usableTempFile(inside.fileName(), temp));
    QVERIFY(!DownloadFiles::usableTempFile(outside.fileName(), temp));
    QVERIFY(!DownloadFiles::usableTempFile(temp + QStringLiteral("/2link"), temp));
    QVERIFY(!DownloadFiles::usableTempFile(temp + QStringLiteral("/sub"), temp));
    // The text begins with the temp folder, yet the path leads to the existing file outside it, so
    // comparing prefixes alone would accept it.
    QVERIFY(!DownloadFiles::usableTempFile(temp + QStringLiteral("/../outside"), temp));
    QVERIFY(!DownloadFiles::usableTempFile(QString(), temp));
    QVERIFY(!DownloadFiles::openTempFile(temp + QStringLiteral("/2link")));
}

void TestNames::move()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/downloads");
    // Each call reuses the same path, which is free again once a move has succeeded. The file is
    // closed when the lambda returns, before the move begins.
    const auto makeTemp = [&](const QByteArray &content) {
        const QString path = dir.path() + QStringLiteral("/temp.part");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    };
    QString moved =
        DownloadFiles::moveIntoFolder(makeTemp("one"), folder, QStringLiteral("a.b.mp3"));
    // The canonical path can only be asked for after the move, because the folder does not exist
    // before it and the result would be empty.
    QCOMPARE(moved, QFileInfo(folder).canonicalFilePath() + QStringLiteral("/a.b.mp3"));
    moved = DownloadFiles::moveIntoFolder(makeTemp("two"), folder, QStringLiteral("a.b.mp3"));
    // The number goes before the first dot, not before the last extension.
    QCOMPARE(QFileInfo(moved).fileName(), QStringLiteral("a[1].b.mp3"));
    // Without a dot there is no place for a number, so the name comes back unchanged.
    QCOMPARE(DownloadFiles::numberedName(QStringLiteral("noext"), 3), QStringLiteral("noext"));
    // A planted link under the name is never written through.
    QFile::link(dir.path() + QStringLiteral("/victim"), folder + QStringLiteral("/x.bin"));
    moved = DownloadFiles::moveIntoFolder(makeTemp("three"), folder, QStringLiteral("x.bin"));
    QCOMPARE(QFileInfo(moved).fileName(), QStringLiteral("x[1].bin"));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/victim")));
    // Every name taken: nothing moves, nothing is deleted.
    for (int i = 0; i <= DownloadFiles::MoveRetries; ++i) {
        // Number 0 stands for the plain name, so the loop takes t.bin as well as its numbered
        // forms.
        QFile taken(folder + u'/' + DownloadFiles::numberedName(QStringLiteral("t.bin"), i));
        taken.open(QIODevice::WriteOnly);
        taken.write("old");
    }
    const QString temp = makeTemp("four");
    QVERIFY(DownloadFiles::moveIntoFolder(temp, folder, QStringLiteral("t.bin")).isEmpty());
    QVERIFY(QFileInfo::exists(temp));
    QFile first(folder + QStringLiteral("/t.bin"));
    first.open(QIODevice::ReadOnly);
    QCOMPARE(first.readAll(), QByteArray("old"));
}

// A full disk, and a write cut short by one: the write that fails gives the system's reason,
// where a short write through QFile had none.
void TestNames::shortWrites()
{
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("/dev/full cannot be opened here");
    qint64 written = 0;
    const int noSpace = DownloadFiles::writeAt(full.handle(), "abc", 3, 0, &written);
    QCOMPARE(DownloadFiles::systemReason(noSpace), QStringLiteral("No space left on device"));
    QCOMPARE(written, 0);

    // The file size limit ends the first write part way and refuses the next.
    QTemporaryFile file;
    QVERIFY(file.open());
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    // Only the soft limit is lowered; the untouched hard limit lets the process raise it again.
    limit.rlim_cur = 100;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error code
    // instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const QByteArray data(300, 'x');
    // Starting from 7 shows that writeAt adds to the counter: 100 of the 300 bytes fit under the
    // limit, giving 107 even though the call ends in an error.
    written = 7;
    const int tooLarge =
        DownloadFiles::writeAt(file.handle(), data.constData(), data.size(), 0, &written);
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the limit in place for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(DownloadFiles::systemReason(tooLarge), QStringLiteral("File too large"));
    QCOMPARE(written, 107);
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
