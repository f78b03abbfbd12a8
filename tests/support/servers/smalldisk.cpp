/*
 * Runs a test function again in a child process that has a tiny tmpfs mounted, and hands the
 * child's result back to the test. An environment variable carries the folder, and its presence
 * tells the child that it is already on the small disk.
 */
#include "smalldisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char FolderVariable[] = "CORV_SMALL_DISK";
// The child's status when the tmpfs cannot be mounted (as in a chroot).
constexpr int NotMounted = 99;
constexpr int ChildMs = 180000;

// The current test function, and its data row if it has one: the child runs that row alone.
QString testNameForTheChild()
{
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *row = QTest::currentDataTag())
        name += QLatin1Char(':') + QString::fromLocal8Bit(row);
    return name;
}

} // namespace

namespace SmallDisk {

QString folder()
{
    return qEnvironmentVariable(FolderVariable);
}

void runTestOnIt()
{
    QTemporaryDir disk;
    QVERIFY(disk.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(FolderVariable), disk.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // After the script, "sh" is $0, the folder $1, the test program $2 and the test name $3.
    // `exec` replaces the shell, so the exit code is the test program's own.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit %1; "
                                "exec \"$2\" \"$3\"")
                     .arg(NotMounted),
                 QStringLiteral("sh"), disk.path(), QCoreApplication::applicationFilePath(),
                 testNameForTheChild()});
    QVERIFY2(child.waitForFinished(ChildMs), qPrintable(child.errorString()));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Failing to get a namespace or a mount says nothing about the code under test, so it skips.
    if (output.startsWith(QLatin1String("unshare:")) || child.exitCode() == NotMounted)
        QSKIP(qPrintable(QStringLiteral("no small disk can be mounted here: ") + output));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
}

QByteArray linesShortOfAPage()
{
    // 407 + 2 bytes make a line of 409; ten make 4090, and 4096 - 4090 = 6.
    return QByteArray(407, 'x').append("\r\n").repeated(10);
}

bool fill(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    // Unbuffered, so that a full disk shows in write() itself and ends the loop below.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(1024, 'f');
    while (filler.write(block) > 0) {
    }
    return filler.size() > 0;
}

} // namespace SmallDisk
