// A scan inside this process: the order that fixes row numbers, with names that sort
// differently as bytes and as text, and the row a later scan finds for a file.
#include "cdirectoryscan.h"
#include "cextensionfilter.h"
#include "cfiletable.h"
#include "modmp3new.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes a file of three bytes whose name is the given bytes, which need not be UTF-8.
bool makeFile(const QByteArray &path)
{
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return false;
    const bool written = ::write(file, "abc", 3) == 3;
    return ::close(file) == 0 && written;
}

bool scan(cFileTable &table, const QString &root)
{
    modMP3New mp3;
    cDirectoryScan scan(table, cExtensionFilter(QStringLiteral("txt"), false), {root}, mp3);
    QSignalSpy finished(&scan, &cDirectoryScan::finished);
    scan.start({root});
    return finished.wait(60000);
}

} // namespace

class tst_DirectoryScan : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheNamesAsText();
    void laterScanFindsTheFirstTwin();
};

void tst_DirectoryScan::rowsFollowTheNamesAsText()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString root = QDir(tree.path()).canonicalPath() + QLatin1Char('/');
    const QByteArray local = QFile::encodeName(root);
    QVERIFY(QDir(root).mkdir(QStringLiteral("m")));
    // As bytes U+1F600 (F0 ...) sorts after U+E000 (EE ...); as text its surrogates come
    // first. A name with an invalid byte has no text to be asked for by: it gets no row.
    const QList<QByteArray> made{
        "z.txt",    "a.txt",       "\xef\xbf\xbf.txt", "\xee\x80\x80.txt",
        "\xff.txt", "B.txt",       "\xc3\xa9.txt",     "\xf0\x9f\x98\x80.txt",
        "b.txt",    "m/inner.txt", "skipped.bin"};
    for (const QByteArray &name : made)
        QVERIFY2(makeFile(local + name), name.constData());

    cFileTable table;
    QVERIFY(scan(table, root));
    const QList<QPair<QString, QString>> expected{
        {"", "B.txt"},
        {"", "a.txt"},
        {"", "b.txt"},
        {"m/", "inner.txt"},
        {"", "z.txt"},
        {"", QString::fromUtf8("\xc3\xa9.txt")},
        {"", QString::fromUtf8("\xf0\x9f\x98\x80.txt")},
        {"", QString::fromUtf8("\xee\x80\x80.txt")},
        {"", QString::fromUtf8("\xef\xbf\xbf.txt")},
    };
    QCOMPARE(table.FileIDMax(), expected.size());
    for (qint32 index = 0; index < expected.size(); ++index) {
        const cFileRow &row = table.row(index);
        QCOMPARE(row.directory, root + expected.at(index).first);
        QCOMPARE(row.name, expected.at(index).second);
        QCOMPARE(row.extension, QStringLiteral("txt"));
        QCOMPARE(row.size, QStringLiteral("3"));
        QCOMPARE(row.hitRecord, cFileTable::hitRecord(index, 3, row.name, QString()));
        QCOMPARE(table.findRow(row.directory, row.name), index);
    }
    // QTemporaryDir finds no text to remove it by.
    QVERIFY(::unlink(local + "\xff.txt") == 0);
}

void tst_DirectoryScan::laterScanFindsTheFirstTwin()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString root = QDir(tree.path()).canonicalPath() + QLatin1Char('/');
    QVERIFY(makeFile(QFile::encodeName(root + QStringLiteral("twin.txt"))));

    // The same file added twice, as two downloads of it are.
    cFileTable table;
    modMP3New mp3;
    for (int copy = 0; copy < 2; ++copy)
        table.addRow(
            cDirectoryScan::fileRow(table.FileIDMax(), root, QStringLiteral("twin.txt"), 3, mp3),
            0);
    table.markUnavailable(QString());
    QVERIFY(scan(table, root));
    QCOMPARE(table.FileIDMax(), 2);
    QVERIFY(table.isAvailable(0));
    QVERIFY(!table.isAvailable(1));
}

QTEST_GUILESS_MAIN(tst_DirectoryScan)
#include "tst_directoryscan.moc"
