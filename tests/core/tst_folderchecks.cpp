/*
 * Checks when two paths mean the same folder and when they lie on one filesystem, including on a
 * system whose mount table has no entry for "/". For that case the program starts itself again
 * under unshare, with the path of a filtered mount table in an environment variable. The child's
 * main() binds that table over its own before the tests run, and the parent judges the child by
 * its exit code.
 */
#include "folderchecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Names the mount table the child run sees in place of its own (see main()).
constexpr char MountTableVariable[] = "CORV_FOLDERCHECKS_MOUNT_TABLE";

// Shows the process the mount table at `table` as its own: bound over /proc/self/mountinfo, in
// a mount namespace of its own, which keeps the binding from the rest of the system.
bool seeMountTable(const QByteArray &table)
{
    // The mounts are made private first. A new namespace may still share mount events with the old
    // one, and the binding would then spread to the rest of the system.
    if (::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(table.constData(), "/proc/self/mountinfo", nullptr, MS_BIND, nullptr) != 0) {
        perror("binding the mount table");
        return false;
    }
    // Proves that the binding took effect: if Qt still finds a filesystem for "/", the child would
    // be testing the ordinary case and pass for the wrong reason.
    if (QStorageInfo(QDir::rootPath()).isValid()) {
        fprintf(stderr, "the mount table still covers /\n");
        return false;
    }
    return true;
}

// A chroot's view of the mounts: /proc, /sys and /dev, but no mount covers "/".
QByteArray chrootMountTable()
{
    QFile own(QStringLiteral("/proc/self/mountinfo"));
    if (!own.open(QIODevice::ReadOnly))
        return {};
    QByteArray table;
    for (const QByteArray &line : own.readAll().split('\n')) {
        // In a line such as "22 1 0:21 / /proc rw" the mount point is the fifth field, index 4.
        const QList<QByteArray> fields = line.split(' ');
        // The text ends with a line break, so the split gives an empty last piece, which is
        // dropped here.
        if (fields.size() < 5)
            continue;
        const QByteArray &mountPoint = fields.at(4);
        for (const char *kept : {"/proc", "/sys", "/dev"}) {
            // The added slash keeps the match to whole path parts: "/dev/shm" is kept, "/device"
            // is not. A mount point fits at most one of the three names, so no line is added
            // twice.
            if (mountPoint == kept || mountPoint.startsWith(QByteArray(kept) + '/'))
                table += line + '\n';
        }
    }
    return table;
}

} // namespace

class tst_FolderChecks : public QObject
{
    Q_OBJECT

private slots:
    void sameFolder_data();
    void sameFolder();
    void sameFilesystem_data();
    void sameFilesystem();
    void otherMount();
    void withoutRootInTheMountTable();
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
    // "x/.." cancels out and "./" adds nothing, which leaves "/tmp/a". The test makes none of
    // these folders.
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

void tst_FolderChecks::sameFilesystem_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");
    // Folders not made yet are judged by the nearest folder that exists.
    QTest::newRow("not made yet") << "not/yet/made" << true;
    // The nearest existing folder is /proc, a filesystem apart from the one with the temporary
    // folder.
    QTest::newRow("proc") << "/proc/corvalen-temp" << false;
}

void tst_FolderChecks::sameFilesystem()
{
    QFETCH(QString, other);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    // QDir::filePath() returns an absolute name unchanged, so the "/proc" row stays outside the
    // temporary folder. QTemporaryDir::filePath() doesn't accept absolute names.
    QCOMPARE(FolderChecks::sameFilesystem(dir.filePath(QStringLiteral("real")),
                                          QDir(dir.path()).filePath(other)),
             same);
}

void tst_FolderChecks::otherMount()
{
    const QString shm = QStringLiteral("/dev/shm");
    // The root path equals the folder only where the folder is itself a mount point.
    if (QStorageInfo(shm).rootPath() != shm)
        QSKIP("no separate shared-memory filesystem here");
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/folderchecks-XXXXXX"));
    QVERIFY(dir.isValid());
    // Both paths would then be on the same mount, and the expected answer below would be wrong.
    if (QStorageInfo(dir.path()).rootPath() == shm)
        QSKIP("the build folder lies in shared memory");
    QVERIFY(!FolderChecks::sameFilesystem(shm + QStringLiteral("/corvalen-temp"), dir.path()));
}

void tst_FolderChecks::withoutRootInTheMountTable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile table(dir.filePath(QStringLiteral("mountinfo")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(chrootMountTable());
    // Closing writes out the buffered table before the child reads it.
    table.close();
    // The checks run again in a child with a mount namespace of its own; root may make one
    // directly, anyone else within a user namespace of their own.
    QStringList arguments{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                          QStringLiteral("unchanged")};
    // The option goes in front of the program's path, since unshare takes what follows that path
    // as the program's own arguments.
    if (::geteuid() != 0)
        arguments.prepend(QStringLiteral("--map-root-user"));
    // Naming one test function limits the child to its rows. Without it the child would reach this
    // test too and start a child of its own.
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("sameFilesystem");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(MountTableVariable), table.fileName());
    child.setProcessEnvironment(environment);
    // With both channels in one text, a message from unshare itself can be recognised by its
    // prefix below, and a failed check shows the child's full output.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), arguments);
    // False if the program can't be started or is still running after a minute.
    QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (output.startsWith(QLatin1String("unshare:")))
        QSKIP(qPrintable(QStringLiteral("no mount namespace can be made here: ") + output));
    // Zero means that every check in the child passed: a failed binding gives 2, and qExec()
    // returns the number of failed tests.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
}

int main(int argc, char *argv[])
{
    const QByteArray table = qgetenv(MountTableVariable);
    // Done before the application object and the tests exist, so whatever they read of the mounts
    // comes from the bound table. An ordinary run has no variable set and skips it.
    if (!table.isEmpty() && !seeMountTable(table))
        return 2;
    QCoreApplication app(argc, argv);
    tst_FolderChecks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderchecks.moc"
