// What a child the programs start holds, whichever way it is started: standard input, output
// and error, and no other descriptor of the program's, while a libcurl transfer runs (its
// sockets) and beside a descriptor opened without close-on-exec, as a library may open one.
// Runs on an X display of its own, where Qt's desktop opener finds the test's xdg-open.
#include "childprocessstart.h"
#include "desktopprompts.h"
#include "displaytestmain.h"
#include "internettransfer.h"
#include "urlopener.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char DisplayVariable[] = "CORV_CHILD_DESCRIPTORS_DISPLAY";
constexpr int ReportMs = 30000;

// Every descriptor the listing names but standard input, output and error and the folder ls
// reads, as "N -> TARGET".
QStringList inherited(const QByteArray &listing)
{
    QStringList found;
    for (const QByteArray &line : listing.split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        const QString separator = QStringLiteral(" -> ");
        if (!text.contains(separator))
            continue;
        const int fd = text.section(separator, 0, 0).section(u' ', -1).toInt();
        const QString target = text.section(separator, 1);
        if (fd > 2 && !target.startsWith(QLatin1String("/proc/")))
            found.append(QString::number(fd) + separator + target);
    }
    return found;
}

} // namespace

class TestChildDescriptors : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_child; // lists its descriptors into m_report
    QString m_report;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Named as the desktop's opener, which Qt looks for in PATH.
        m_child = m_folder.filePath(QStringLiteral("xdg-open"));
        m_report = m_folder.filePath(QStringLiteral("descriptors.txt"));
        QFile child(m_child);
        QVERIFY(child.open(QIODevice::WriteOnly));
        child.write("#!/bin/sh\nls -l /proc/self/fd > '" + QFile::encodeName(m_report) +
                    ".tmp'\nmv '" + QFile::encodeName(m_report) + ".tmp' '" +
                    QFile::encodeName(m_report) + "'\n");
        child.close();
        QVERIFY(child.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + qgetenv("PATH"));
        DesktopPrompts::install();
    }

    void childHoldsOnlyStandardDescriptors_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("the browser Swatwing opens") << "opener";
        QTest::newRow("a detached program: Tarnbell's mail program, Corvalen's log tool")
            << "detached";
        QTest::newRow("a program on pipes: corvdb") << "pipes";
    }
    void childHoldsOnlyStandardDescriptors()
    {
        QFETCH(QString, start);
        QFile::remove(m_report);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        InternetTransfer transfer;
        QVERIFY(transfer.get(
            QUrl(QStringLiteral("http://127.0.0.1:%1/list").arg(server.serverPort())), 1024));
        QTRY_VERIFY(server.hasPendingConnections());
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);

        QProcess process;
        if (start == QLatin1String("opener")) {
            QVERIFY(UrlOpener::open(QUrl(QStringLiteral("http://127.0.0.1/"))));
        } else if (start == QLatin1String("detached")) {
            QVERIFY(ChildProcessStart::startDetached(m_child, {}));
        } else {
            ChildProcessStart::start(process, m_child, {});
            QVERIFY(process.waitForFinished(ReportMs));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_report), ReportMs);
        ::close(stray);
        transfer.Cancel();

        QFile report(m_report);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QStringList held = inherited(report.readAll());
        QVERIFY2(held.isEmpty(), qPrintable(held.join(QStringLiteral(", "))));
    }
};

int main(int argc, char **argv)
{
    TestDisplay::Options options;
    options.windowManager = false;
    return runOnTestDisplay<TestChildDescriptors>(argc, argv, DisplayVariable, options);
}

#include "tst_childdescriptors.moc"
