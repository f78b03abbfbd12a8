#include "folderchecks.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_FolderChecks : public QObject
{
    Q_OBJECT

private slots:
    void sameFolder_data();
    void sameFolder();
    void sameFilesystem();
    void otherMount();
};

void tst_FolderChecks::sameFolder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("identical") << "/tmp/a"
                               << "/tmp/a" << true;
    QTest::newRow("trailing slash") << "/tmp/a/"
                                    << "/tmp/a" << true;
    QTest::newRow("dot parts") << "/tmp/x/../a/./"
                               << "/tmp/a" << true;
    QTest::newRow("sub-folder") << "/tmp/a/b"
                                << "/tmp/a" << false;
    QTest::newRow("case differs") << "/tmp/A"
                                  << "/tmp/a" << false;
}

void tst_FolderChecks::sameFolder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QCOMPARE(FolderChecks::sameFolder(first, second), same);
}

void tst_FolderChecks::sameFilesystem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    // Folders not made yet are judged by the nearest folder that exists.
    QVERIFY(FolderChecks::sameFilesystem(dir.filePath(QStringLiteral("real")),
                                         dir.filePath(QStringLiteral("not/yet/made"))));
}

void tst_FolderChecks::otherMount()
{
    const QString shm = QStringLiteral("/dev/shm");
    if (QStorageInfo(shm).rootPath() != shm)
        QSKIP("no separate shared-memory filesystem here");
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/folderchecks-XXXXXX"));
    QVERIFY(dir.isValid());
    if (QStorageInfo(dir.path()).rootPath() == shm)
        QSKIP("the build folder lies in shared memory");
    QVERIFY(!FolderChecks::sameFilesystem(shm + QStringLiteral("/corvalen-temp"), dir.path()));
}

QTEST_GUILESS_MAIN(tst_FolderChecks)
#include "tst_folderchecks.moc"
