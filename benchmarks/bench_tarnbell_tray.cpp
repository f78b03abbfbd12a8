// Tarnbell's resident memory while the tray icon of one mailbox with new mail blinks. The
// program runs under Xvfb with openbox and trayer (a real tray: without one its icons are
// never painted) and checks a private dovecot once; libfaketime runs its clock ten times as
// fast, so an hour of its time takes six minutes. Prints its resident memory every ten of its
// minutes and the growth from its fifth minute to its last; the goal is at most 1 MiB.
// Usage: bench_tarnbell_tray [MINUTES of the program's time, default 60]
#include "ctarnbellini.h"
#include "dovecotserver.h"
#include "inifile.h"
#include "testdisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Speed = 10;
constexpr int BaselineMinute = 5;
constexpr int SampleEveryMinutes = 10;

// The resident set of a process in KiB, -1 when it cannot be read.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

bool writeSettings(const QString &home, const DovecotServer &server)
{
    IniFile ini(home + QStringLiteral("/Tarnbell.ini"));
    const QString section = cTarnbellIni::sectionName(0);
    ini.setValue(section, QStringLiteral("Name"), QStringLiteral("Inbox"));
    ini.setValue(section, QStringLiteral("RemoteHost"), server.host());
    ini.setValue(section, QStringLiteral("RemotePort"), QString::number(server.port()));
    ini.setValue(section, QStringLiteral("User"), QStringLiteral("reader"));
    ini.setValue(section, QStringLiteral("Enabled"), QStringLiteral("1"));
    // One icon per mailbox, which blinks while it has new mail; one check in the run (the
    // next would come after Interval + 1 minutes); no sound, window or mail program.
    ini.setValue(QStringLiteral("General"), QStringLiteral("TrayType"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("General"), QStringLiteral("Interval"), QStringLiteral("30000"));
    ini.setValue(QStringLiteral("General"), QStringLiteral("NotifyType"), QStringLiteral("0"));
    return cTarnbellIni(home).WritePassword(0, QStringLiteral("pw")) && ini.save();
}

double minutesFrom(const QElapsedTimer &timer)
{
    return timer.elapsed() * double(Speed) / 60000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    if (minutes <= BaselineMinute) {
        std::fprintf(stderr, "usage: bench_tarnbell_tray [MINUTES, more than %d]\n",
                     BaselineMinute);
        return 2;
    }
    DovecotServer server;
    if (!server.start() || !server.addUser(QStringLiteral("reader"), QStringLiteral("pw")) ||
        !server.deliver(QStringLiteral("reader"), "From: sender@example.org\r\n"
                                                  "To: reader@example.org\r\n"
                                                  "Subject: unread\r\n"
                                                  "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\n"
                                                  "\r\nbody\r\n")) {
        std::fprintf(stderr, "dovecot: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    TestDisplay display;
    TestDisplay::Options options;
    options.tray = true;
    if (!display.start(options)) {
        std::fprintf(stderr, "display: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    QTemporaryDir home;
    if (!writeSettings(home.path(), server)) {
        std::fprintf(stderr, "cannot write the settings in %s\n", qPrintable(home.path()));
        return 1;
    }

    QProcessEnvironment env = display.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKETIME_LIBRARY));
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("+0 x%1").arg(Speed));
    // Each icon the core gives the tray is a line: the blinks are counted from them.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarnbell.state.debug=true"));
    QProcess tarnbell;
    tarnbell.setProcessEnvironment(env);
    tarnbell.start(QStringLiteral(TARNBELL_BIN), {QStringLiteral("--home"), home.path()});
    if (!tarnbell.waitForStarted(30000)) {
        std::fprintf(stderr, "tarnbell: %s\n", qPrintable(tarnbell.errorString()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray log;
    const auto blinks = [&] {
        log += tarnbell.readAllStandardError();
        return log.count("slot 0 shown true icon");
    };

    std::printf("one mailbox, 1 new message, its tray icon blinking; clock x%d\n", Speed);
    std::printf("%8s %12s %8s\n", "minute", "RSS (KiB)", "blinks");
    QList<int> samples = {BaselineMinute};
    for (int minute = SampleEveryMinutes; minute < minutes; minute += SampleEveryMinutes)
        samples.append(minute);
    samples.append(minutes);
    qint64 baseline = -1;
    qint64 last = -1;
    for (const int minute : samples) {
        while (minutesFrom(timer) < minute && tarnbell.state() == QProcess::Running)
            tarnbell.waitForFinished(200); // the sampling interval
        if (tarnbell.state() != QProcess::Running) {
            std::fprintf(stderr, "tarnbell ended: %s\n", log.right(2000).constData());
            return 1;
        }
        last = residentKiB(tarnbell.processId());
        if (baseline < 0)
            baseline = last;
        std::printf("%8d %12lld %8lld\n", minute, last, qint64(blinks()));
        std::fflush(stdout);
    }
    tarnbell.terminate();
    tarnbell.waitForFinished(30000);
    const double growthMiB = (last - baseline) / 1024.0;
    std::printf("growth from minute %d to %d: %.2f MiB (goal: at most 1 MiB)\n", BaselineMinute,
                minutes, growthMiB);
    return 0;
}
