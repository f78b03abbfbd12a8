/*
 * Compares the settings a connection preset leaves in the global state, the refusals given for
 * pairs of download and temporary folders, and the results of making a folder. Presets work on the
 * shared Globals object, which is reset before each row; the folder checks are given plain paths
 * and answer with the prompt to show, or with nothing when the pair is accepted.
 */
#include "globals.h"
#include "makefolder.h"
#include "setupfolders.h"
#include "setuppresets.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

// What the setup wizard decides without its window: the connection presets and the checks
// of the download and temporary folders.
class tst_SetupChoices : public QObject
{
    Q_OBJECT

private slots:
    void presets_data();
    void presets();
    void folderRefusals_data();
    void folderRefusals();
    void otherFilesystem();
    void makeFolder();
};

void tst_SetupChoices::presets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("firewalled");
    // GraphMaximum, MaximumHosts, total uploads, per host, upload speed, total downloads
    QTest::addColumn<QList<int>>("limits");

    QTest::newRow("modem") << 0 << false << QList<int>{50, 4, 2, 1, 30, 2};
    QTest::newRow("DSL firewalled") << 2 << true << QList<int>{200, 8, 4, 1, 100, 4};
    QTest::newRow("T3/LAN takes T1's") << 4 << false << QList<int>{500, 10, 6, 1, 200, 6};
    QTest::newRow("unknown takes the modem's") << 5 << true << QList<int>{50, 4, 2, 1, 30, 2};
    // Outside the list the limits stay as they were (the defaults).
    QTest::newRow("outside the list") << 6 << false << QList<int>{20, 3, 5, 2, 0, 5};
}

void tst_SetupChoices::presets()
{
    QFETCH(int, index);
    QFETCH(bool, firewalled);
    QFETCH(QList<int>, limits);
    // Without the reset a row would start from the limits the previous one set.
    resetGlobals();
    Globals &g = globals();
    const QList<int> defaults{g.GraphMaximum,        g.MaximumHosts,
                              g.MaximumTotalUploads, g.MaximumPerHostUploads,
                              g.MaximumUploadSpeed,  g.MaximumTotalDownloads};
    // Past the end of Speeds the limits must equal the defaults read above, before the preset
    // could change them, whatever their numbers are.
    if (index >= int(SetupPresets::Speeds.size()))
        limits = defaults;

    SetupPresets::ApplyConnectionPreset(g, index, firewalled);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{g.GraphMaximum, g.MaximumHosts, g.MaximumTotalUploads,
                         g.MaximumPerHostUploads, g.MaximumUploadSpeed, g.MaximumTotalDownloads}),
             limits);
    // The flag applies for an index outside the list as well: with false, Firewalled and
    // IgnoreFirewall end up false and the other two true.
    QCOMPARE(g.Firewalled, firewalled);
    QCOMPARE(g.AllowIncoming, !firewalled);
    QCOMPARE(g.TryPushes, !firewalled);
    QCOMPARE(g.IgnoreFirewall, firewalled);
}

void tst_SetupChoices::folderRefusals_data()
{
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("title"); // empty: accepted

    QTest::newRow("empty temporary") << "/tmp/d"
                                     << ""
                                     << "Download Path Required";
    QTest::newRow("empty download") << ""
                                    << "/tmp/t"
                                    << "Download Path Required";
    // The trailing slash does not count in the comparison, so both are /tmp/d.
    QTest::newRow("same folder, trailing slash") << "/tmp/d/"
                                                 << "/tmp/d"
                                                 << "Same Directories";
    // Letter case counts in paths, so these are two folders.
    QTest::newRow("case differs") << "/tmp/D"
                                  << "/tmp/d"
                                  << "";
    QTest::newRow("two folders") << "/tmp/corvalen/d"
                                 << "/tmp/corvalen/t"
                                 << "";
}

void tst_SetupChoices::folderRefusals()
{
    QFETCH(QString, download);
    QFETCH(QString, temporary);
    QFETCH(QString, title);
    const std::optional<Prompt::Question> refusal = SetupFolders::refusal(download, temporary);
    // A null string equals the empty title of the accepted rows.
    QCOMPARE(refusal ? refusal->title : QString(), title);
    if (refusal) {
        QCOMPARE(refusal->icon, Prompt::Icon::Warning);
        QCOMPARE(refusal->buttons, Prompt::Buttons::Ok);
    }
}

void tst_SetupChoices::otherFilesystem()
{
    const QString shm = QStringLiteral("/dev/shm");
    // When /dev/shm is not a mount of its own, the storage root found for it is another folder and
    // the case cannot be shown.
    if (QStorageInfo(shm).rootPath() != shm)
        QSKIP("no separate shared-memory filesystem here");
    QTemporaryDir build(QDir::currentPath() + QStringLiteral("/setupchoices-XXXXXX"));
    QVERIFY(build.isValid());
    // Neither folder is made by the test, so the check must settle the filesystem of paths that
    // need not exist yet.
    const std::optional<Prompt::Question> refusal =
        SetupFolders::refusal(build.filePath(QStringLiteral("downloads")), shm + "/corv-temp");
    QVERIFY(refusal);
    QCOMPARE(refusal->title, QStringLiteral("Must be on Same Filesystem"));
    QCOMPARE(refusal->text,
             QStringLiteral("Your download and temporary directories must be on the same "
                            "filesystem.\r\nExample: ~/Corvalen Downloads and ~/Corvalen Temp"));
}

void tst_SetupChoices::makeFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    // The :: reaches the free function, which the slot of the same name hides; an empty result
    // means success.
    QVERIFY(!::makeFolder(deep));
    QVERIFY(QFileInfo(deep).isDir());
    QVERIFY(!::makeFolder(deep)); // already there

    // Below a plain file nothing can be made, whoever runs the test.
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The parent is a plain file, so the system reports ENOTDIR, and the reason is expected to be
    // the text strerror has for it.
    const std::optional<QString> reason = ::makeFolder(file.fileName() + "/sub");
    QVERIFY(reason);
    QCOMPARE(*reason, QString::fromLocal8Bit(std::strerror(ENOTDIR)));

    QCOMPARE(SetupFolders::withoutTrailingSlash(QStringLiteral("/x/y/")), QStringLiteral("/x/y"));
    // The root keeps its slash, as dropping it would leave an empty path.
    QCOMPARE(SetupFolders::withoutTrailingSlash(QStringLiteral("/")), QStringLiteral("/"));
}

QTEST_GUILESS_MAIN(tst_SetupChoices)
#include "tst_setupchoices.moc"
