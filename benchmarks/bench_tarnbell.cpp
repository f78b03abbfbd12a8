// One check cycle of Tarnbell over 10 mailboxes with 100 new messages each on a private
// dovecot, against a minimal poplib script sending the same commands to the same boxes in
// the same run. Prints both times and their ratio; the goal is a ratio of at most 1.
#include "cmailchecker.h"
#include "dovecotserver.h"
#include "inifile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Boxes = 10;
constexpr int MessagesPerBox = 100;

QString user(int i)
{
    // The server's accounts, Tarnbell's settings and the script's arguments all take their names
    // from here, so the three agree on the mailboxes.
    return QStringLiteral("bench%1").arg(i);
}

// Writes settings for all the boxes into a temporary directory, runs a single check cycle on them
// and returns its length in seconds. Loading the settings is not timed.
double tarnbellSeconds(const DovecotServer &server)
{
    QTemporaryDir dir;
    {
        // The inner block closes the settings object before the checker reads the same directory.
        IniFile ini(dir.filePath(QStringLiteral("Tarnbell.ini")));
        for (int i = 0; i < Boxes; ++i) {
            const QString section = cTarnbellIni::sectionName(i);
            ini.setValue(section, QStringLiteral("RemoteHost"), server.host());
            ini.setValue(section, QStringLiteral("RemotePort"), QString::number(server.port()));
            ini.setValue(section, QStringLiteral("User"), user(i));
            ini.setValue(section, QStringLiteral("Enabled"), QStringLiteral("1"));
            cTarnbellIni(dir.path()).WritePassword(i, QStringLiteral("pw"));
        }
        ini.save();
    }
    cMailChecker checker(dir.path());
    checker.LoadSettings(cLanguageTexts::EnglishBase);
    QEventLoop loop;
    // Connected before the cycle starts, so that its end can stop the loop. The wait has no time
    // limit of its own.
    QObject::connect(&checker, &cMailChecker::cycleEnded, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    checker.StartCheckCycle();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (int i = 0; i < Boxes; ++i) {
        // Makes sure the cycle did the full work: every box must show 100 new messages and a
        // subject for message 1. A mismatch is only printed, and the time is returned all the
        // same.
        if (checker.Mailboxes[i].NewCount != MessagesPerBox ||
            checker.Mailboxes[i].Headers.value(1).Subject.isEmpty())
            std::fprintf(stderr, "mailbox %d: %d new, status \"%s\"\n", i,
                         checker.Mailboxes[i].NewCount,
                         qPrintable(checker.Mailboxes[i].StatusText));
    }
    return seconds;
}

// Gives two times: the return value is what the script prints as its own measurement, while
// processSeconds also covers starting and ending the interpreter. The pointer is written without a
// check, so it must not be null.
double scriptSeconds(const DovecotServer &server, double *processSeconds)
{
    QStringList arguments = {QStringLiteral(BENCH_SOURCE_DIR "/pop3_check.py"), server.host(),
                             QString::number(server.port())};
    for (int i = 0; i < Boxes; ++i)
        arguments.append(user(i) + QStringLiteral(":pw"));
    QProcess script;
    QElapsedTimer timer;
    timer.start();
    script.start(QStringLiteral("python3"), arguments);
    script.waitForFinished(600000);
    *processSeconds = timer.nsecsElapsed() / 1e9;
    if (script.exitCode() != 0)
        std::fprintf(stderr, "%s", script.readAllStandardError().constData());
    // Output that is not a number reads as 0.
    return script.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DovecotServer server;
    if (!server.start()) {
        std::fprintf(stderr, "dovecot: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    for (int i = 0; i < Boxes; ++i) {
        server.addUser(user(i), QStringLiteral("pw"));
        for (int m = 1; m <= MessagesPerBox; ++m) {
            // The first arg fills both places marked %1 and the second fills %2. Message 7 for box
            // 3 comes from sender7, goes to bench3 and has the subject "message 7".
            server.deliver(user(i), QStringLiteral("From: sender%1@example.org\r\n"
                                                   "To: %2@example.org\r\n"
                                                   "Subject: message %1\r\n"
                                                   "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\n"
                                                   "\r\nbody\r\n")
                                        .arg(m)
                                        .arg(user(i))
                                        .toUtf8());
        }
    }
    // A first pass lets dovecot build its indexes, so neither side pays for that.
    double warmProcess = 0;
    // The returned time is dropped on purpose; only the effect on the server matters.
    scriptSeconds(server, &warmProcess);

    // Runs after the warm-up and before the script's timed pass, so the checker gains nothing from
    // that second pass.
    const double tarnbell = tarnbellSeconds(server);
    double scriptProcess = 0;
    const double script = scriptSeconds(server, &scriptProcess);
    std::printf("boxes %d x new messages %d\n", Boxes, MessagesPerBox);
    std::printf("tarnbell cycle:     %.3f s\n", tarnbell);
    std::printf("poplib script:      %.3f s (%.3f s with interpreter start)\n", script,
                scriptProcess);
    // Compares with the script's own time, without the interpreter start, which is the harder goal
    // for Tarnbell: 0.45 s against 0.50 s gives 0.90.
    std::printf("ratio tarnbell/script: %.2f (goal: at most 1)\n", tarnbell / script);
    return 0;
}
