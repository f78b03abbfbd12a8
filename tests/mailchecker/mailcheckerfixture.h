/*
 * Runs a cMailChecker on real settings files in a temporary folder, which is removed with the
 * fixture. A test writes mailboxes with setMailbox(), calls start() to build the checker and load
 * them, then cycle() to run a check and get the log text it added. start() must come before
 * checker() and cycle(), since both use the checker it makes.
 */
#pragma once

#include "cmailchecker.h"
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A data folder with Tarnbell.ini and secrets.ini, and a checker started on it.
struct MailboxSetting
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    bool lastMail = false;
};

class MailCheckerFixture
{
public:
    // The data folder is made in `parent` (a small disk, say).
    explicit MailCheckerFixture(const QString &parent = QDir::tempPath())
        : m_dir(parent + QStringLiteral("/tarnbell-XXXXXX"))
    {
        QVERIFY(m_dir.isValid());
    }

    QString folder() const { return m_dir.path(); }
    QString iniPath() const { return folder() + QStringLiteral("/Tarnbell.ini"); }
    QString logPath() const { return folder() + QStringLiteral("/receive.log"); }

    void setMailbox(int index, const MailboxSetting &setting)
    {
        const QString section = cTarnbellIni::sectionName(index);
        IniFile ini(iniPath());
        ini.setValue(section, QStringLiteral("RemoteHost"), setting.host);
        ini.setValue(section, QStringLiteral("RemotePort"), QString::number(setting.port));
        ini.setValue(section, QStringLiteral("User"), setting.user);
        ini.setValue(section, QStringLiteral("Enabled"), QStringLiteral("1"));
        ini.setValue(section, QStringLiteral("LastMail"),
                     setting.lastMail ? QStringLiteral("1") : QStringLiteral("0"));
        // cycle() returns what the receive log gained, so the log has to be switched on.
        ini.setValue(QStringLiteral("General"), QStringLiteral("ReceiveLog"), QStringLiteral("1"));
        QVERIFY(ini.save());
        QVERIFY(cTarnbellIni(folder()).WritePassword(index, setting.password));
    }

    cMailChecker &start()
    {
        // A second call destroys the earlier checker, and references to it then dangle.
        m_checker = std::make_unique<cMailChecker>(folder());
        m_checker->LoadSettings(cLanguageTexts::EnglishBase);
        return *m_checker;
    }
    cMailChecker &checker() { return *m_checker; }

    // Runs one whole check cycle; the log text written during it.
    QString cycle()
    {
        // The log may hold earlier cycles; reading from its old size leaves them out. A missing
        // file counts as size 0.
        const qint64 logStart = QFileInfo(logPath()).size();
        // The spy must exist before the start, or a cycle that ends within the call would be
        // missed. In that case wait() is skipped, as it would wait for another signal.
        QSignalSpy ended(m_checker.get(), &cMailChecker::cycleEnded);
        m_checker->StartCheckCycle();
        if (ended.isEmpty() && !ended.wait(120000))
            qWarning("the check cycle did not end");
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        log.seek(logStart);
        return QString::fromUtf8(log.readAll());
    }

private:
    // Declared before the checker, so the folder outlives it.
    QTemporaryDir m_dir;
    std::unique_ptr<cMailChecker> m_checker;
};
