/*
 * Maps mailbox records and general settings to INI keys and back. Settings are read from the copy
 * that Load() takes into m_ini, while each write goes through an IniFile of its own on the same
 * path, so a written value is read back only after another Load(). Passwords bypass that copy: a
 * SecretsFile made for the single call reads or writes them. The writers that return a list save
 * first and then turn each failed save into a line of text.
 */
#include "ctarnbellini.h"

#include "filefailure.h"
#include "numbertext.h"
#include "secretsfile.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// Counted in UTF-16 code units, not in bytes or visible characters.
constexpr qsizetype MaxValueLength = 255;
// Indexes run from 0, so the sections are MailBox0 to MailBox9.
constexpr int MailboxCount = 10;
const QString General = QStringLiteral("General");
const QString PasswordKey = QStringLiteral("Password");

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The failures of the given saves, each as "FILE: REASON".
QStringList failures(std::initializer_list<std::pair<QString, FileSave>> saves)
{
    QStringList told;
    for (const auto &[path, save] : saves) {
        if (!save)
            told.append(FileFailure::text(path, save.failure));
    }
    return told;
}

} // namespace

cTarnbellIni::cTarnbellIni(const QString &dataFolder)
    : m_dataFolder(dataFolder), m_iniPath(dataFolder + QStringLiteral("/Tarnbell.ini")),
      m_secretsPath(dataFolder + QStringLiteral("/secrets.ini"))
{
}

QString cTarnbellIni::defaultSoundFile() const
{
    return m_dataFolder + QStringLiteral("/NewMail.wav");
}

QString cTarnbellIni::sectionName(int index)
{
    return QStringLiteral("MailBox") + QString::number(index);
}

// Reverses the byte order and replaces each byte b by 256 - b, kept to eight bits, so a zero byte
// stays zero. The bytes 65, 66 become 190, 191, and a second pass gives 65, 66 again, which is why
// MovePasswords() can use the same call to unscramble.
QByteArray cTarnbellIni::ScramblePassword(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size());
    for (auto it = bytes.crbegin(); it != bytes.crend(); ++it)
        result.append(char(256 - quint8(*it)));
    return result;
}

void cTarnbellIni::MovePasswords() const
{
    IniFile ini;
    if (!ini.load(m_iniPath))
        return;
    SecretsFile secrets(m_secretsPath);
    // Unscrambled bytes enter this list by Latin-1, one character for each byte, so no byte value
    // is lost or merged with its neighbour.
    QList<SecretsFile::Entry> moving;
    QStringList movedSections;
    for (int index = 0; index < MailboxCount; ++index) {
        const QString section = sectionName(index);
        // The scrambled password is bytes, not text in any encoding.
        const QByteArray stored = ini.rawValue(section, PasswordKey);
        if (stored.isEmpty())
            continue;
        // Noted whether or not the password is copied below, so a section whose password already
        // stands in secrets.ini still loses its old key.
        movedSections.append(section);
        // One already moved (a move that was stopped half-way) is the one to keep; an empty one
        // there is no password and would lose this one.
        if (secrets.value(section, PasswordKey).value_or(QString()).isEmpty())
            moving.append({section, PasswordKey, QString::fromLatin1(ScramblePassword(stored))});
    }
    // With no old password found, Tarnbell.ini is not rewritten at all.
    if (movedSections.isEmpty())
        return;
    // Every password is in one file or the other, whenever the move stops.
    if (!moving.isEmpty() && !secrets.setValues(moving).saved())
        return;
    for (const QString &section : std::as_const(movedSections))
        ini.remove(section, PasswordKey);
    // If this save fails, the old keys stay on disk; the next run finds the passwords in
    // secrets.ini, copies nothing and tries the removal again.
    ini.save();
}

void cTarnbellIni::Load()
{
    m_ini.load(m_iniPath);
}

QString cTarnbellIni::readText(const QString &section, const QString &key,
                               const QString &fallback) const
{
    // The cuts below apply to the fallback too, so a very long default path is shortened like a
    // stored value.
    QString value = m_ini.value(section, key, fallback);
    // Text from the first NUL on is dropped before the length is measured.
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    // A character beyond the basic plane is two code units: the cut keeps both or neither.
    qsizetype length = qMin(value.size(), MaxValueLength);
    // With 300 units and a high surrogate at index 254, the length falls from 255 to 254. Testing
    // the length first also keeps an empty value from being indexed at -1.
    if (length < value.size() && value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length);
}

qint64 cTarnbellIni::readNumber(const QString &section, const QString &key, const QString &fallback,
                                qint64 minimum, qint64 maximum) const
{
    return NumberText::leadingNumber(readText(section, key, fallback), minimum, maximum);
}

// Fills only the fields kept on disk; the record's State, NewCount, StatusText and LastCheck stay
// as the caller had them.
void cTarnbellIni::ReadMailbox(int index, Mailbox &box) const
{
    const QString section = sectionName(index);
    // The bounds are those of the type the port is cast to, since the cast itself checks nothing.
    constexpr qint64 int32Min = std::numeric_limits<qint32>::min();
    constexpr qint64 int32Max = std::numeric_limits<qint32>::max();
    box.Name = readText(section, QStringLiteral("Name"), {});
    box.User = readText(section, QStringLiteral("User"), {});
    // Read from disk at each call, unlike the fields around it; a password that is not found
    // becomes an empty string.
    box.Password = SecretsFile(m_secretsPath).value(section, PasswordKey).value_or(QString());
    box.RemoteHost = readText(section, QStringLiteral("RemoteHost"), {});
    box.RemotePort = qint32(readNumber(section, QStringLiteral("RemotePort"), QStringLiteral("110"),
                                       int32Min, int32Max));
    // Any number but 0 sets the flag, so a stored -1 counts like 1, though flagText() writes back
    // only 1 or 0.
    box.Enabled = readNumber(section, QStringLiteral("Enabled"), {}, -1, 1) != 0;
    box.LastMail = readNumber(section, QStringLiteral("LastMail"), {}, -1, 1) != 0;
    box.UIDL = readText(section, QStringLiteral("UIDL"), {});
}

void cTarnbellIni::ReadGeneralSettings(GeneralSettings &settings) const
{
    const auto number16 = [this](const QString &key, const QString &fallback) {
        return qint16(readNumber(General, key, fallback, std::numeric_limits<qint16>::min(),
                                 std::numeric_limits<qint16>::max()));
    };
    settings.Interval = number16(QStringLiteral("Interval"), QStringLiteral("5"));
    settings.NotifyType = number16(QStringLiteral("NotifyType"), QStringLiteral("1"));
    settings.TrayType = number16(QStringLiteral("TrayType"), QStringLiteral("1"));
    settings.DoubleClick = number16(QStringLiteral("DoubleClick"), QStringLiteral("0"));
    settings.MailProgram = readText(General, QStringLiteral("MailProgram"), {});
    settings.SoundFile = readText(General, QStringLiteral("SoundFile"), defaultSoundFile());
    settings.MDaemonPath = readText(General, QStringLiteral("MDaemonPath"), {});
    settings.MDaemonActivate = number16(QStringLiteral("MDaemonActivate"), QStringLiteral("0"));
    settings.ReceiveLog = readNumber(General, QStringLiteral("ReceiveLog"), {}, -1, 1) != 0;
    settings.ReplaySound = readNumber(General, QStringLiteral("ReplaySound"), {}, -1, 1) != 0;
}

// Leaves the UIDL key alone: WriteMailboxUIDL() keeps it, so saving edited mailbox settings does
// not overwrite the newest message's mark in the file.
QStringList cTarnbellIni::WriteMailbox(int index, const Mailbox &box) const
{
    const QString section = sectionName(index);
    IniFile ini(m_iniPath);
    ini.setValue(section, QStringLiteral("Name"), box.Name);
    ini.setValue(section, QStringLiteral("User"), box.User);
    ini.setValue(section, QStringLiteral("RemoteHost"), box.RemoteHost);
    ini.setValue(section, QStringLiteral("RemotePort"), QString::number(box.RemotePort));
    ini.setValue(section, QStringLiteral("Enabled"), flagText(box.Enabled));
    ini.setValue(section, QStringLiteral("LastMail"), flagText(box.LastMail));
    // A braced list is evaluated from left to right, so Tarnbell.ini is saved before secrets.ini,
    // and the password is still written when the first save fails. Both failures can then be in
    // the result.
    return failures({{m_iniPath, ini.save()}, {m_secretsPath, WritePassword(index, box.Password)}});
}

FileSave cTarnbellIni::WritePassword(int index, const QString &password) const
{
    return SecretsFile(m_secretsPath).setValue(sectionName(index), PasswordKey, password);
}

void cTarnbellIni::WriteMailboxUIDL(int index, const QString &uidl) const
{
    // Changes this one key on disk; m_ini goes on holding the earlier UIDL until the next Load().
    writeIniValue(m_iniPath, sectionName(index), QStringLiteral("UIDL"), uidl);
}

// ReceiveLog is not among the keys written, so its line in the file stays as it was.
QStringList cTarnbellIni::WriteGeneralSettings(const GeneralSettings &settings) const
{
    IniFile ini(m_iniPath);
    // Changes only the copy in memory; the single save at the end puts all the keys on disk
    // together.
    const auto write = [&ini](const QString &key, const QString &value) {
        ini.setValue(General, key, value);
    };
    write(QStringLiteral("Interval"), QString::number(settings.Interval));
    write(QStringLiteral("NotifyType"), QString::number(settings.NotifyType));
    write(QStringLiteral("TrayType"), QString::number(settings.TrayType));
    write(QStringLiteral("DoubleClick"), QString::number(settings.DoubleClick));
    write(QStringLiteral("MailProgram"), settings.MailProgram);
    write(QStringLiteral("SoundFile"), settings.SoundFile);
    write(QStringLiteral("MDaemonPath"), settings.MDaemonPath);
    write(QStringLiteral("MDaemonActivate"), QString::number(settings.MDaemonActivate));
    write(QStringLiteral("ReplaySound"), flagText(settings.ReplaySound));
    return failures({{m_iniPath, ini.save()}});
}
