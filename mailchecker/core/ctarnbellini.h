#pragma once

#include "generalsettings.h"
#include "mailbox.h"

#include "inifile.h"

#include <QString>
#include <QStringList>

// Tarnbell.ini in the data folder: ten [MailBox<i>] sections and [General], each write read
// afresh and saved once, every line it does not write kept. Passwords live apart in secrets.ini
// (owner-only).
class cTarnbellIni
{
public:
    explicit cTarnbellIni(const QString &dataFolder);

    QString iniPath() const { return m_iniPath; }
    QString secretsPath() const { return m_secretsPath; }
    // The new-mail sound a new folder gets, and plays until another is chosen.
    QString defaultSoundFile() const;

    // Moves passwords an older Tarnbell.ini still holds (scrambled) into secrets.ini. Runs at
    // start, before anything writes Tarnbell.ini; a key leaves Tarnbell.ini only once its
    // password is safely in secrets.ini, and a password secrets.ini already holds is kept.
    void MovePasswords() const;

    // Reads the file once; ReadMailbox and ReadGeneralSettings then read from memory.
    void Load();
    void ReadMailbox(int index, Mailbox &box) const;
    void ReadGeneralSettings(GeneralSettings &settings) const;

    // What could not be kept: "FILE: REASON" for each file whose save failed, the file named
    // without its folder; empty when every file was saved.
    QStringList WriteMailbox(int index, const Mailbox &box) const;
    QStringList WriteGeneralSettings(const GeneralSettings &settings) const;
    // Told on standard error only, as every failed save is.
    void WriteMailboxUIDL(int index, const QString &uidl) const;
    FileSave WritePassword(int index, const QString &password) const;

    static QString sectionName(int index);
    // The keyless scramble older versions stored passwords in; its own inverse.
    static QByteArray ScramblePassword(const QByteArray &bytes);

private:
    QString readText(const QString &section, const QString &key, const QString &fallback) const;
    qint64 readNumber(const QString &section, const QString &key, const QString &fallback,
                      qint64 minimum, qint64 maximum) const;

    QString m_dataFolder;
    QString m_iniPath;
    QString m_secretsPath;
    IniFile m_ini;
};
