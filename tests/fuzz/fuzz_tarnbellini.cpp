// Tarnbell's start-up on any Tarnbell.ini, then its writes, its receive log and the mail
// server's semaphore files. The values read keep to their fields; a password the file still
// held moves out of it once and for all; the settings written and loaded again are the same;
// a log entry is appended whole; a request writes PROCNOW.SEM and waits for the busy marks.
//
// The first byte chooses which semaphore files the server's folder holds (bits 0 to 2) and
// the mailbox the configuration dialog writes (the rest, modulo 10); the rest of the input is
// the file.

#include "cmailchecker.h"
#include "cmdaemon.h"
#include "fuzzinput.h"

#include <QDir>
#include <QFile>

namespace {

// What Tarnbell.ini and secrets.ini give a program that starts.
struct Settings
{
    QList<QStringList> mailboxes;
    GeneralSettings general;

    bool operator==(const Settings &other) const
    {
        const GeneralSettings &a = general;
        const GeneralSettings &b = other.general;
        return mailboxes == other.mailboxes && a.Interval == b.Interval &&
               a.NotifyType == b.NotifyType && a.TrayType == b.TrayType &&
               a.DoubleClick == b.DoubleClick && a.MailProgram == b.MailProgram &&
               a.SoundFile == b.SoundFile && a.MDaemonPath == b.MDaemonPath &&
               a.MDaemonActivate == b.MDaemonActivate && a.ReceiveLog == b.ReceiveLog &&
               a.ReplaySound == b.ReplaySound;
    }
};

bool fitsReadField(const QString &text)
{
    return text.size() <= 255 && !text.contains(QChar(0));
}

// A text as a line of the file carries it: a write turns a carriage return that a line held
// inside into a blank, so that no value breaks the file apart.
QString written(QString text)
{
    text.replace(u'\r', u' ');
    return text;
}

Settings settingsOf(const cMailChecker &checker)
{
    Settings settings;
    for (int i = 0; i < cMailChecker::MailboxCount; ++i) {
        const Mailbox &box = checker.Mailboxes[i];
        for (const QString &text : {box.Name, box.User, box.RemoteHost, box.UIDL})
            FuzzInput::require(fitsReadField(text), "a text read has at most 255 characters");
        settings.mailboxes.append({written(box.Name), written(box.User), box.Password,
                                   written(box.RemoteHost), QString::number(box.RemotePort),
                                   QString::number(box.Enabled), QString::number(box.LastMail),
                                   written(box.UIDL)});
    }
    GeneralSettings &general = settings.general;
    general = checker.General;
    for (QString *text : {&general.MailProgram, &general.SoundFile, &general.MDaemonPath}) {
        FuzzInput::require(fitsReadField(*text), "a text read has at most 255 characters");
        *text = written(*text);
    }
    return settings;
}

Settings start()
{
    cMailChecker checker(FuzzInput::scratch().path());
    checker.LoadSettings(cLanguageTexts::EnglishBase);
    return settingsOf(checker);
}

// The receive log appends each entry whole, as its record.
void checkReceiveLog(const QString &text)
{
    cReceiveLog log(FuzzInput::scratchFile("receive.log"));
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    log.setClock([when] { return when; });
    log.setEnabled(true);
    const QByteArray before = FuzzInput::readFile(log.path());
    log.WriteReceiveLog(7, text);
    FuzzInput::require(FuzzInput::readFile(log.path()) ==
                           before + cReceiveLog::record(7, when, text),
                       "a log entry is appended whole");
}

// The semaphores in a folder of our own (the path the file names is never written to).
void checkSemaphores(quint8 marks)
{
    const QString folder = FuzzInput::scratchFile("mdaemon");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (marks & 1)
        FuzzInput::writeFile(folder + QStringLiteral("/ONLINE.SEM"), {});
    if (marks & 2)
        QDir(folder).mkdir(QStringLiteral("PREDIAL.SEM"));
    if (marks & 4)
        FuzzInput::writeFile(folder + QStringLiteral("/PROCNOW.SEM"),
                             "an older and longer request\r\n");
    cMDaemon server;
    server.setMDaemonPath(folder);
    int cycles = 0;
    QObject::connect(&server, &cMDaemon::checkCycleWanted, [&cycles] { ++cycles; });
    server.Request();
    server.MDaemonTick();
    FuzzInput::require(server.MDaemonState() == cMDaemon::Waiting &&
                           FuzzInput::readFile(folder + QStringLiteral("/PROCNOW.SEM")) ==
                               "Process Now\r\n",
                       "a request writes PROCNOW.SEM and waits");
    server.MDaemonTick();
    const bool busy = marks & 3;
    FuzzInput::require(server.MDaemonIsBusy() == (busy ? 1 : 0) && cycles == (busy ? 0 : 1) &&
                           server.MDaemonState() == (busy ? cMDaemon::Waiting : cMDaemon::Idle),
                       "a cycle starts once the server is not busy");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::ensureApplication();
    const quint8 mode = size > 0 ? data[0] : 0;
    const int written = (mode >> 3) % cMailChecker::MailboxCount;
    const QString iniPath = FuzzInput::scratchFile("Tarnbell.ini");
    const QString secretsPath = FuzzInput::scratchFile("secrets.ini");
    FuzzInput::writeFile(iniPath, FuzzInput::afterFirst(data, size));
    QFile::remove(secretsPath);
    QFile::remove(FuzzInput::scratchFile("receive.log"));

    const Settings first = start();
    // The passwords left Tarnbell.ini at the first start: a second start moves nothing.
    const QByteArray ini = FuzzInput::readFile(iniPath);
    const QByteArray secrets = FuzzInput::readFile(secretsPath);
    FuzzInput::require(start() == first && FuzzInput::readFile(iniPath) == ini &&
                           FuzzInput::readFile(secretsPath) == secrets,
                       "a password moves out of Tarnbell.ini once");

    {
        // The configuration dialog closes on a mailbox, which is then acknowledged.
        cMailChecker checker(FuzzInput::scratch().path());
        checker.LoadSettings(cLanguageTexts::EnglishBase);
        checker.WriteMailbox(written);
        checker.Ini().WriteMailboxUIDL(written, checker.Mailboxes[written].UIDL);
        checker.SetGeneralSettings(checker.General);
        checkReceiveLog(checker.Mailboxes[written].Name);
    }
    FuzzInput::require(start() == first, "settings written and loaded again are the same");

    checkSemaphores(mode & 7);
    return 0;
}
